/*
 * Holds the numpydoc texts that module.cpp binds: the module's own text, and one text per factory,
 * each passed as the last argument of its m.def call. They are raw string literals, so
 * backslashes, quotes and line breaks appear exactly as written. The ranges and errors they list
 * are the behaviour users rely on, so a change to the checks behind either factory should be
 * matched here, and the reverse.
 */
#pragma once
// The texts Python shows for the module and its function (numpydoc).

namespace velmaris {

// Shown as the module's __doc__; its Attributes section describes the two strings initialize sets,
// and its asset_asrl version must stay equal to required_asset_version in module.cpp.
inline constexpr const char* module_docstring =
    R"(Spherical-harmonic gravity fields as vector functions of ASSET.

The module loads only beside ``asset_asrl`` 0.5.1, whose vector-function
class it returns.

Attributes
----------
asset_version : str
    The version of ``asset_asrl`` whose interfaces the module implements.
__version__ : str
    The version of this module.
)";

// Text for acceleration_function. The binding ends with py::pos_only(), so all four arguments are
// positional-only, which is why passing one by name raises TypeError. The limits keep every row up
// to degree inside the matrices: with N = 5, degree may be 2 to 4 and order 0 to degree.
inline constexpr const char* acceleration_function_docstring =
    R"(The perturbing acceleration of a spherical-harmonic field.

The function maps a body-fixed position (x, y, z), in reference radii, to
the field's acceleration from degree 2 up to `degree`, with gravitational
parameter and reference radius 1, and gives its Jacobian, adjoint gradient
and adjoint Hessian exactly.

Parameters
----------
C : array_like of float, shape (N, N)
    Fully normalised cosine coefficients, degree n and order m at row n,
    column m; converted to float64.
S : array_like of float, shape (N, N)
    Fully normalised sine coefficients, laid out like `C`.
degree : int
    The highest degree of the sum, 2 <= degree < N.
order : int
    The highest order of the sum, 0 <= order <= degree.

Returns
-------
asset_asrl.VectorFunctions.VectorFunction
    A function of three inputs and three outputs that holds its own copy
    of the coefficients.

Raises
------
ValueError
    When the coefficients are not finite, the matrices not square of one
    size N > degree, or the degree and order out of range.
TypeError
    When an argument does not convert, or is passed by name.
)";

// Text for fitted_acceleration_function, also positional-only through py::pos_only(). The OSError
// entry matches the local exception translator in module.cpp, which turns a FileMappingError into
// OSError with the system error number and the file name. The coefficients take cell_count * (p +
// 1)^3 doubles from coefficients_offset: with p = 31 that is 32768 doubles, 262144 bytes per cell.
inline constexpr const char* fitted_acceleration_function_docstring =
    R"(The perturbing acceleration of a fitted field, read from its file.

Inside the shell of the fit, the function is the exact series up to
`exact_degree` plus the fitted residual, tensor Chebyshev polynomials on
cells of a cubed sphere in layers of 1/|x|; outside it, the exact series
up to `degree`, the same to the bit as ``acceleration_function(C, S,
degree, order)``. Positions are body-fixed, in reference radii; the
acceleration is in GM/R², with gravitational parameter and reference
radius 1. The Jacobian, adjoint gradient and adjoint Hessian are the
exact derivatives of that one function.

The file is memory-mapped, read-only and shared, once: the function and
every copy of it (ASSET's clones) share the mapping, which stays valid
while any of them lives, even after the file is removed. The
coefficients are never copied; the layer arrays and `C`, `S` are.

Parameters
----------
path : str
    A fitted-field file.
coefficients_offset : int
    The byte offset of the coefficients array in the file: float64, C
    order, shape (cell_count, p + 1, p + 1, p + 1); a multiple of 8.
p : int
    The Chebyshev degree along each coordinate of a cell, 0 <= p <= 31.
cell_count : int
    The number of cells of the coefficients array.
layer_s : array_like of float, shape (L + 1,)
    The layers' bounds in s = 1/|x|, strictly decreasing.
layer_cells : array_like of int, shape (L,)
    Each layer's cells along a cube face's edge.
layer_first_cell : array_like of int, shape (L,)
    Each layer's first cell in the coefficients array.
exact_degree : int
    The highest degree kept exact inside the shell, 2 <= exact_degree
    <= degree.
C : array_like of float, shape (N, N)
    Fully normalised cosine coefficients of the series the fit was made
    from, degree n and order m at row n, column m.
S : array_like of float, shape (N, N)
    Fully normalised sine coefficients, laid out like `C`.
degree : int
    The highest degree of the series, 2 <= degree < N.
order : int
    The highest order of the series, 0 <= order <= degree.

Returns
-------
asset_asrl.VectorFunctions.VectorFunction
    A function of three inputs and three outputs.

Raises
------
ValueError
    When the arguments do not fit together or with the file: an offset
    or cell count that reaches beyond the file's end, layer arrays of
    inconsistent sizes or contents, a degree or order out of range, or an
    empty file.
OSError
    When the file cannot be opened or mapped (FileNotFoundError for a
    missing file).
TypeError
    When an argument does not convert, or is passed by name.
)";

}  // namespace velmaris
