"""The arguments every field builder takes, checked: the caller's units and the truncation."""

from __future__ import annotations

import math
import operator

from .._models.model import GravityModel


def scales(model: GravityModel, length_unit: float, time_unit: float) -> tuple[float, float]:
    """(GM, R) of the model in the caller's units; the units must be finite and positive."""
    for label, value in (("length_unit", length_unit), ("time_unit", time_unit)):
        if not (math.isfinite(value) and value > 0):
            raise ValueError(f"{label} must be finite and positive, not {value!r}")
    mu = model.gm * time_unit ** 2 / length_unit ** 3
    rho = model.reference_radius / length_unit
    return mu, rho


def truncation(model: GravityModel, degree: int | None, order: int | None) -> tuple[int, int]:
    """(degree, order) checked against the model; None takes the highest the model holds."""
    degree = model.max_degree if degree is None else operator.index(degree)
    if not 2 <= degree <= model.max_degree:
        raise ValueError(f"degree {degree} is outside 2 ... {model.max_degree}, the degrees of {model.name}")
    top_order = min(degree, model.max_order)
    order = top_order if order is None else operator.index(order)
    if not 0 <= order <= top_order:
        raise ValueError(f"order {order} is outside 0 ... {top_order} for degree {degree} of {model.name}")
    return degree, order
