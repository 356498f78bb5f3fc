"""ASSET vector functions of a gravity model: nondimensional, and in the caller's units."""

from __future__ import annotations

from ._asset_imports import native, vf
from ._function_arguments import scales, truncation
from ._model import GravityModel
from ._warnings import VelmarisHarmonicsDeprecationWarning, warn


def nondimensional_acceleration(model: GravityModel, degree: int | None = None,
                                order: int | None = None) -> vf.VectorFunction:
    """The field as the extension gives it: GM = 1, reference radius = 1.

    Maps a body-fixed position in reference radii (x / R) to the perturbing
    acceleration of degrees 2 … ``degree`` and orders 0 … ``order``, in units
    of GM / R², in the same body-fixed axes.
    The model's (N + 1)-square C and S are passed whole: the extension needs
    square matrices larger than the degree, finite throughout.

    Args:
        degree: highest degree, 2 … model.max_degree (default: all of it).
        order: highest order, 0 … min(degree, model.max_order) (default: that
            bound). Results hold up to degree 1900 (NUMERICAL_DEGREE_LIMIT).
    """
    degree, order = truncation(model, degree, order)
    return native.acceleration_function(model.C, model.S, degree, order)


def perturbing_acceleration(model: GravityModel, length_unit: float = 1.0, time_unit: float = 1.0,
                            degree: int | None = None, order: int | None = None,
                            central: bool = False) -> vf.VectorFunction:
    """The perturbing acceleration in the caller's units, as an ASSET expression.

    a(x) = μ / ρ² · f(x / ρ), with f the nondimensional field, μ the model's
    GM and ρ its reference radius, both expressed in the caller's units. It is
    built with ASSET's expression algebra, so ASSET's solvers differentiate
    it exactly. The scale is the model's reference radius, never the body's
    mean radius.

    The position is body-fixed, in the axes of the model's coefficients: the
    right function for dynamics written in the body's frame. For an inertial
    position, as in almost every ASSET dynamics, use
    ``inertial_acceleration``, which turns the field with the body.

    Args:
        length_unit: metres in the caller's length unit (1000 for km, the
            reference radius for canonical units).
        time_unit: seconds in the caller's time unit (1 for s; sqrt(R³/GM)
            with length_unit = R gives GM = R = 1).
        degree, order: the truncation, as for nondimensional_acceleration.

    Returns:
        An ASSET VectorFunction of 3 inputs (position, length units) and 3
        outputs (acceleration, length units per time unit²), body-fixed axes.
    """
    mu, rho = scales(model, length_unit, time_unit)
    position = vf.Arguments(3)
    field = nondimensional_acceleration(model, degree, order)
    acceleration = field.eval(position * (1.0 / rho)) * (mu / (rho * rho))
    return acceleration + central_acceleration(position, mu) if central else acceleration


def total_acceleration(model: GravityModel, length_unit: float = 1.0, time_unit: float = 1.0,
                       degree: int | None = None, order: int | None = None) -> vf.VectorFunction:
    """Deprecated: ``perturbing_acceleration(..., central=True)``; goes in the next release."""
    warn(VelmarisHarmonicsDeprecationWarning(
        "total_acceleration is deprecated: use perturbing_acceleration(model, ..., central=True)"))
    return perturbing_acceleration(model, length_unit, time_unit, degree, order, central=True)


def central_acceleration(position: vf.VectorFunction, mu: float) -> vf.VectorFunction:
    """The central term −μ x / |x|³ of the position expression ``position``."""
    return position.normalized_power3() * (-mu)
