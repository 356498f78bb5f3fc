"""The public ways to a FittedField: fitting a model, and loading a saved file."""

from __future__ import annotations

import os
from typing import Callable, Literal

from .._common.shown_as import shown_as
from .._models.model import GravityModel
from .field_file import read_field_file
from .field_file_writing import write_field_file
from .fit_progress import FitProgress
from .fitted_field import FittedField, temporary_field
from .potential_fit import LayerReport
from .potential_fitting import fit_potential


@shown_as("velmaris_harmonics")
def fit_field(model: GravityModel, r_min: float, r_max: float, *, degree: int | None = None,
              order: int | None = None, tolerance: float = 1e-12,
              progress: Callable[[LayerReport], None] | Literal[False] | None = None) -> FittedField:
    """Fit the field of ``model`` inside the shell ``r_min`` ≤ |x| ≤ ``r_max``, for fast evaluation.

    The field is that of ``perturbing_acceleration(model, degree=degree,
    order=order)``: the exact degree-2 series plus tensor Chebyshev
    polynomials of the potential of the higher degrees, on the cells of a
    cubed sphere in layers of 1/r. Its acceleration is the gradient of that
    potential, and its Jacobian that gradient's own derivative, so a solver's
    derivatives are those of the function it evaluates.

    Parameters
    ----------
    model : GravityModel
        The model; body-fixed positions in the axes of its coefficients.
    r_min, r_max : float
        The shell's radii, m; ``r_min`` at or above the model's reference
        radius, ``r_max`` above ``r_min``.
    degree, order : int, optional
        The truncation, as perturbing_acceleration takes it; ``degree`` above
        2 (default: all the model holds).
    tolerance : float, optional
        At every point of the shell, |a_fit − a_exact| ≤ tolerance · GM/r²,
        and each Jacobian entry is within 1e4 · tolerance · GM/r³ of the
        exact field's.
    progress : callable or False, optional
        None (the default) writes a line on stderr every 5 s once the fit has
        run 2 s, and one at its end; False writes nothing; a callable is
        called instead with a report of each layer as it is sampled and
        checked: ``layer``, ``cells_per_edge``, ``bottom`` and ``top`` (m),
        ``done`` (0 to 1), and once ``done`` is 1 the layer's largest
        ``value`` and ``jacobian`` errors as shares of their bounds.

    Returns
    -------
    FittedField
        Backed by a temporary file, removed when the field is collected;
        ``save`` keeps it. ``max_error`` and ``max_jacobian_error`` are the
        largest errors measured at check points that are not fit points
        (cell interiors, faces, edges and corners).

    Raises
    ------
    ValueError
        For arguments out of range (naming the argument), or a tolerance that
        cannot be met (saying what the fit reached): a field worse than asked
        is never returned.
    TypeError
        For a ``progress`` that is neither None, False nor a callable.
    ImportError
        Where ducc0, which samples the exact field, is not installed (the
        extra ``velmaris-harmonics-native[grid]``).

    See Also
    --------
    load_fitted_field : a saved field, memory-mapped.

    Notes
    -----
    Outside the shell the field is the exact series, so a result holds
    anywhere and only its speed changes. The fit is deterministic: the same
    inputs give the same file, to the bit. Across a cell's face the fitted
    function is continuous within the tolerance, not exactly: the value and
    the Jacobian may step by up to twice their bounds there.

    Examples
    --------
    >>> from importlib.resources import files
    >>> import velmaris_harmonics as vh
    >>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    >>> R = model.reference_radius
    >>> field = vh.fit_field(model, R + 400e3, R + 600e3, tolerance=1e-9)
    >>> field.max_error <= field.tolerance
    True
    >>> field.r_min - R, field.r_max - R
    (400000.0, 600000.0)
    """
    if not (progress is None or progress is False or callable(progress)):
        raise TypeError(f"progress must be None, False or a callable, not {progress!r}")
    bar = FitProgress(r_min, r_max) if progress is None else None
    callback = bar if progress is None else (progress or None)
    fit = fit_potential(model, r_min, r_max, degree=degree, order=order, tolerance=tolerance, progress=callback)
    if bar is not None:
        bar.finished()
    header, arrays = fit.header, fit.arrays()
    del fit
    return temporary_field(lambda path: write_field_file(path, header, arrays))


@shown_as("velmaris_harmonics")
def load_fitted_field(path: str | os.PathLike[str], *, verify: bool = True) -> FittedField:
    """Read a fitted field that ``FittedField.save`` wrote, memory-mapped.

    Parameters
    ----------
    path : str or os.PathLike
        The file.
    verify : bool, optional
        Also check each array's SHA-256 (default): reads the whole file once,
        about 1 s per GB. The header's checksum and the fit's layout are
        checked either way; pass False for a file this host wrote or checked
        before, which then opens in well under a millisecond whatever its
        size.

    Returns
    -------
    FittedField
        Backed by the file at ``path``; its arrays are read-only maps of it.

    Raises
    ------
    FittedFieldFileError
        For a file that is damaged, truncated, not a fitted-field file, of
        another format or layout version, or whose header or arrays do not
        describe a fit; the message names the file and what is wrong.
    OSError
        For a file that cannot be opened.

    Examples
    --------
    >>> import tempfile
    >>> from importlib.resources import files
    >>> from pathlib import Path
    >>> import velmaris_harmonics as vh
    >>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    >>> R = model.reference_radius
    >>> path = Path(tempfile.mkdtemp()) / "egm96_400_600km.vhfield"
    >>> vh.fit_field(model, R + 400e3, R + 600e3, tolerance=1e-9).save(path)
    >>> field = vh.load_fitted_field(path)
    >>> field.path == str(path), field.degree
    (True, 4)
    """
    return FittedField(read_field_file(path, verify=verify))
