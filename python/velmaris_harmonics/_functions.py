"""ASSET vector functions of a gravity model: nondimensional, and in the caller's units."""

from __future__ import annotations

import math
import operator

from ._asset_imports import native, vf
from ._model import GravityModel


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
    degree, order = _truncation(model, degree, order)
    return native.acceleration_function(model.C, model.S, degree, order)


def perturbing_acceleration(model: GravityModel, length_unit: float = 1.0, time_unit: float = 1.0,
                            degree: int | None = None, order: int | None = None) -> vf.VectorFunction:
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
    mu, rho = _scales(model, length_unit, time_unit)
    position = vf.Arguments(3)
    field = nondimensional_acceleration(model, degree, order)
    return field.eval(position * (1.0 / rho)) * (mu / (rho * rho))


def total_acceleration(model: GravityModel, length_unit: float = 1.0, time_unit: float = 1.0,
                       degree: int | None = None, order: int | None = None) -> vf.VectorFunction:
    """The central term −μ x / |x|³ plus perturbing_acceleration, same arguments, units and body-fixed axes."""
    mu, _ = _scales(model, length_unit, time_unit)
    position = vf.Arguments(3)
    central = position.normalized_power3() * (-mu)
    return central + perturbing_acceleration(model, length_unit, time_unit, degree, order)


def _scales(model, length_unit, time_unit):
    """(GM, R) in the caller's units."""
    for label, value in (("length_unit", length_unit), ("time_unit", time_unit)):
        if not (math.isfinite(value) and value > 0):
            raise ValueError(f"{label} must be finite and positive, not {value!r}")
    mu = model.gm * time_unit ** 2 / length_unit ** 3
    rho = model.reference_radius / length_unit
    return mu, rho


def _truncation(model, degree, order):
    degree = model.max_degree if degree is None else operator.index(degree)
    if not 2 <= degree <= model.max_degree:
        raise ValueError(f"degree {degree} is outside 2 ... {model.max_degree}, the degrees of {model.name}")
    top_order = min(degree, model.max_order)
    order = top_order if order is None else operator.index(order)
    if not 0 <= order <= top_order:
        raise ValueError(f"order {order} is outside 0 ... {top_order} for degree {degree} of {model.name}")
    return degree, order
