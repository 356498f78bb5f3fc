"""The radial acceleration of a fitted field at a map's nodes: the fitted function's own values.

A fitted field is drawn as a solver sees it, node by node through its ASSET
function, rather than by the exact model's synthesis, which would hide the fit.
"""

from __future__ import annotations

import math
from typing import Callable

import numpy as np

from .._fields.fitted_source import field_truncation
from .._fields.functions import perturbing_acceleration
from .._fitted.fitted_field import FittedField
from .._grid.grid_nodes import GridNodes


def fitted_radial(field: FittedField, altitude: float, step: float, *, degree: int | None = None,
                  from_degree: int = 2, progress: Callable[[int, int], None] | None = None):
    """Longitudes and latitudes (degrees) of the nodes, and the radial perturbing acceleration (m/s²) there.

    ``from_degree`` m above 2 takes the exact series of degrees 2 to m − 1
    away from the fitted field's values.
    """
    nodes = GridNodes.checked(step)
    degree, _ = field_truncation(field, degree, None)
    if not 2 <= from_degree <= degree:
        raise ValueError(f"from_degree {from_degree} is outside 2 ... {degree}")
    if not (math.isfinite(altitude) and altitude > -field.reference_radius):
        raise ValueError(f"altitude={altitude!r}: must be finite and above minus the reference radius "
                         f"({-field.reference_radius!r} m)")
    function = perturbing_acceleration(field)
    low = (perturbing_acceleration(field.source_model(), degree=from_degree - 1) if from_degree > 2 else None)
    radius = field.reference_radius + altitude
    longitude, latitude = np.radians(nodes.longitudes), np.radians(nodes.latitudes)
    radial = np.empty((len(latitude), len(longitude)))
    for row, phi in enumerate(latitude):
        directions = np.stack([np.cos(phi) * np.cos(longitude), np.cos(phi) * np.sin(longitude),
                               np.full(len(longitude), np.sin(phi))], axis=1)
        for column, direction in enumerate(directions):
            a = np.asarray(function.compute(direction * radius))
            if low is not None:
                a = a - np.asarray(low.compute(direction * radius))
            radial[row, column] = a @ direction
        if progress is not None:
            progress((row + 1) * len(longitude), nodes.count)
    return nodes.longitudes, nodes.latitudes, radial
