"""A map of the radial perturbing acceleration over longitude and latitude, drawn from acceleration_grid."""

from __future__ import annotations

import os
from typing import Callable

import numpy as np

from .._fitted.fitted_field import FittedField
from .._grid import acceleration_grid
from .._models.model import GravityModel
from .fitted_map import fitted_radial

MGAL = 1e-5  # m/s² in one milligal, the unit of gravity anomalies


# Two lines: one is longer than the bar.
COLOUR_BAR_LABEL = ("radial perturbing acceleration (mGal = 1e-5 m/s²)\n"
                    "positive outward (away from the body)")


def draw_map(model: GravityModel | FittedField, degree: int, altitude: float, out: str | os.PathLike[str],
             step: float = 1.0, *, from_degree: int = 2, threads: int = 1,
             progress: Callable[[int, int], None] | None = None) -> None:
    """Write a PNG map of the radial perturbing acceleration at ``altitude`` (m) to ``out``.

    ``from_degree``, ``threads`` and ``progress`` are those of acceleration_grid; a FittedField is drawn
    from its function's values at the nodes, on this thread.
    """
    import matplotlib.pyplot as plt

    figure = map_figure(model, degree, altitude, step, from_degree=from_degree, threads=threads,
                        progress=progress)
    figure.savefig(out, dpi=110)
    plt.close(figure)


def map_figure(model: GravityModel | FittedField, degree: int, altitude: float, step: float = 1.0, *, from_degree: int = 2,
               threads: int = 1, progress: Callable[[int, int], None] | None = None):
    """The map's matplotlib figure: acceleration_grid's radial component in mGal, its colour bar and title."""
    import matplotlib
    matplotlib.use("Agg")  # files only, no display
    import matplotlib.pyplot as plt

    if isinstance(model, FittedField):
        longitudes, latitudes, radial = fitted_radial(model, altitude, step, degree=degree, from_degree=from_degree,
                                                      progress=progress)
        fitted = (f"\nthe field fitted from {(model.r_min - model.reference_radius) / 1000:g} to "
                  f"{(model.r_max - model.reference_radius) / 1000:g} km to {model.tolerance:g} of GM/r²")
    else:
        grid = acceleration_grid(model, altitude, step, degree=degree, from_degree=from_degree, threads=threads,
                                 progress=progress)
        longitudes, latitudes, radial = grid.longitudes, grid.latitudes, grid.radial
        fitted = ""
    radial = radial / MGAL
    figure, axes = plt.subplots(figsize=(10, 5.2), layout="constrained")
    limit = np.abs(radial).max()
    image = axes.pcolormesh(longitudes, latitudes, radial, cmap="RdBu_r", vmin=-limit, vmax=limit,
                            shading="nearest")
    figure.colorbar(image, ax=axes, label=COLOUR_BAR_LABEL, shrink=0.9)
    axes.set_xlabel("longitude (°)")
    axes.set_ylabel("latitude (°)")
    axes.set_xticks(np.arange(-180, 181, 60))
    axes.set_yticks(np.arange(-90, 91, 30))
    axes.set_aspect("equal")
    degrees = f"to degree {degree}" if from_degree == 2 else f"degrees {from_degree} to {degree}"
    axes.set_title(f"{model.name} {degrees}, {altitude / 1000:g} km above the "
                   f"reference radius {model.reference_radius / 1000:g} km{fitted}")
    return figure
