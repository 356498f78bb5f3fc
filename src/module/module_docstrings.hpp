#pragma once
// The texts Python shows for the module and its function (numpydoc).

namespace velmaris {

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

}  // namespace velmaris
