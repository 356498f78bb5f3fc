"""ASSET vector functions of a gravity model: nondimensional, and in the caller's units."""

from __future__ import annotations

from .._common.asset_imports import native, vf
from .._common.shown_as import shown_as
from .._common.warnings import VelmarisHarmonicsDeprecationWarning, warn
from .._models.model import GravityModel
from .fitted_source import FittedSource, field_truncation, fitted_source
from .function_arguments import scales


@shown_as("velmaris_harmonics")
def nondimensional_acceleration(model: GravityModel | FittedSource, degree: int | None = None,
                                order: int | None = None) -> vf.VectorFunction:
    """The field as the extension gives it: GM = 1, reference radius = 1.

    Parameters
    ----------
    model : GravityModel or FittedField
        The model; its (N + 1)-square C and S are passed whole, as the
        extension needs. Or a field fitted to a model (``fit_field``,
        ``load_fitted_field``): the same field, fitted inside its shell.
    degree : int, optional
        Highest degree, 2 to ``model.max_degree`` (default: all of it); for
        a fitted field, None or the fit's degree.
    order : int, optional
        Highest order, 0 to min(degree, ``model.max_order``) (default: that
        bound); for a fitted field, None or the fit's order.

    Returns
    -------
    asset_asrl.VectorFunctions.VectorFunction
        3 inputs, the body-fixed position in reference radii (x / R); 3
        outputs, the perturbing acceleration of degrees 2 to ``degree`` and
        orders 0 to ``order`` in units of GM / R², in the same axes.

    Raises
    ------
    ValueError
        For a degree or order outside its range, or, for a fitted field,
        other than the fit's.
    TypeError
        For a ``model`` that is neither a GravityModel nor a FittedField.
    ImportError
        Where ``asset_asrl`` 0.5.1 is not installed.

    See Also
    --------
    perturbing_acceleration : the same field in the caller's units.
    fit_field : the field fitted in a shell, for speed at high degree.

    Notes
    -----
    Frame: body-fixed, the axes of the model's coefficients. Results hold
    up to degree 1900 (NUMERICAL_DEGREE_LIMIT).

    Examples
    --------
    >>> from importlib.resources import files
    >>> import numpy as np
    >>> import velmaris_harmonics as vh
    >>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    >>> field = vh.nondimensional_acceleration(model, degree=2)
    >>> a = field.compute(np.array([0.0, 0.0, 1.1]))  # over the north pole, 1.1 R
    >>> float(a[2])                                    # J2 weakens the pull there: outward
    0.0022183457...
    """
    degree, order = field_truncation(model, degree, order)
    if isinstance(model, GravityModel):
        return native.acceleration_function(model.C, model.S, degree, order)
    return fitted_source(model).native_function()


@shown_as("velmaris_harmonics")
def perturbing_acceleration(model: GravityModel | FittedSource, length_unit: float = 1.0, time_unit: float = 1.0,
                            degree: int | None = None, order: int | None = None,
                            central: bool = False) -> vf.VectorFunction:
    """The perturbing acceleration in the caller's units, as an ASSET expression.

    a(x) = μ / ρ² · f(x / ρ), with f the nondimensional field, μ the model's
    GM and ρ its reference radius, both in the caller's units. Built with
    ASSET's expression algebra, so ASSET's solvers differentiate it exactly.

    Parameters
    ----------
    model : GravityModel or FittedField
        The model, or a field fitted to one; μ and ρ are the model's either way.
    length_unit : float, optional
        Metres in the caller's length unit: 1 for m (the default), 1000 for
        km, the reference radius for canonical units.
    time_unit : float, optional
        Seconds in the caller's time unit: 1 for s; sqrt(R³/GM) with
        ``length_unit`` = R gives GM = R = 1.
    degree, order : int, optional
        The truncation, as for nondimensional_acceleration.
    central : bool, optional
        Add the central term −μ x / |x|³, so that the function is the whole
        gravitational acceleration. Default False: the perturbation alone.

    Returns
    -------
    asset_asrl.VectorFunctions.VectorFunction
        3 inputs, the body-fixed position in length units; 3 outputs, the
        acceleration in length units per time unit², body-fixed axes.

    Raises
    ------
    ValueError
        For a unit that is not finite and positive, or a degree or order
        outside its range.
    ImportError
        Where ``asset_asrl`` 0.5.1 is not installed.

    See Also
    --------
    inertial_acceleration : the field for inertial positions.

    Notes
    -----
    Frame: the position is body-fixed, in the axes of the model's
    coefficients: the right function for dynamics written in the body's
    frame. For an inertial position, as in almost every ASSET dynamics, use
    inertial_acceleration, which turns the field with the body. The scale is
    the model's reference radius, never the body's mean radius.

    Examples
    --------
    >>> from importlib.resources import files
    >>> import numpy as np
    >>> import velmaris_harmonics as vh
    >>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    >>> x = np.array([7000.0, 0.0, 0.0])                           # km, body-fixed
    >>> vh.perturbing_acceleration(model, length_unit=1000.0).compute(x)   # km/s²
    array([-1.10080665e-05,  1.84173181e-08,  6.13931060e-08])
    >>> total = vh.perturbing_acceleration(model, length_unit=1000.0, central=True)
    >>> float(total.compute(x)[0])                                   # −GM/r² and J2 at the equator
    -0.00814571...
    """
    mu, rho = scales(model, length_unit, time_unit)
    position = vf.Arguments(3)
    field = nondimensional_acceleration(model, degree, order)
    acceleration = field.eval(position * (1.0 / rho)) * (mu / (rho * rho))
    return acceleration + central_acceleration(position, mu) if central else acceleration


@shown_as("velmaris_harmonics")
def total_acceleration(model: GravityModel | FittedSource, length_unit: float = 1.0, time_unit: float = 1.0,
                       degree: int | None = None, order: int | None = None) -> vf.VectorFunction:
    """Deprecated: ``perturbing_acceleration(..., central=True)``; goes in the next release.

    Parameters
    ----------
    model : GravityModel or FittedField
        The model, or a field fitted to one.
    length_unit, time_unit : float, optional
        As for perturbing_acceleration.
    degree, order : int, optional
        As for perturbing_acceleration.

    Returns
    -------
    asset_asrl.VectorFunctions.VectorFunction
        ``perturbing_acceleration(model, length_unit, time_unit, degree,
        order, central=True)``: body-fixed positions.

    Warns
    -----
    VelmarisHarmonicsDeprecationWarning
        Always, at the caller's line.

    Examples
    --------
    >>> import warnings
    >>> from importlib.resources import files
    >>> import velmaris_harmonics as vh
    >>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    >>> with warnings.catch_warnings(record=True) as caught:
    ...     warnings.simplefilter("always")
    ...     gravity = vh.total_acceleration(model)
    >>> caught[0].category.__name__
    'VelmarisHarmonicsDeprecationWarning'
    """
    warn(VelmarisHarmonicsDeprecationWarning(
        "total_acceleration is deprecated: use perturbing_acceleration(model, ..., central=True)"))
    return perturbing_acceleration(model, length_unit, time_unit, degree, order, central=True)


def central_acceleration(position: vf.VectorFunction, mu: float) -> vf.VectorFunction:
    """The central term −μ x / |x|³ of the position expression ``position``."""
    return position.normalized_power3() * (-mu)
