"""A map of the radial perturbing acceleration over longitude and latitude."""

from __future__ import annotations

import os

import numpy as np

from .functions import perturbing_acceleration
from .model import GravityModel

MGAL = 1e-5  # m/s² in one milligal, the unit of gravity anomalies


def radial_acceleration_grid(model: GravityModel, degree: int, altitude: float, step: float = 1.0):
    """Longitudes, latitudes (degrees) and the radial perturbing acceleration (mGal) on a grid.

    The sphere has radius reference_radius + altitude (altitude in m);
    positive values point away from the body.
    """
    function = perturbing_acceleration(model, degree=degree)  # metres and seconds
    radius = model.reference_radius + altitude
    longitudes = np.arange(-180.0, 180.0 + step / 2, step)
    latitudes = np.arange(-90.0, 90.0 + step / 2, step)
    radial = np.empty((latitudes.size, longitudes.size))
    for i, latitude in enumerate(np.radians(latitudes)):
        for j, longitude in enumerate(np.radians(longitudes)):
            unit = np.array([np.cos(latitude) * np.cos(longitude),
                             np.cos(latitude) * np.sin(longitude), np.sin(latitude)])
            radial[i, j] = function.compute(radius * unit) @ unit
    return longitudes, latitudes, radial / MGAL


def draw_map(model: GravityModel, degree: int, altitude: float, out: str | os.PathLike[str],
             step: float = 1.0) -> None:
    """Write a PNG map of the radial perturbing acceleration at ``altitude`` (m) to ``out``."""
    import matplotlib
    matplotlib.use("Agg")  # files only, no display
    import matplotlib.pyplot as plt

    longitudes, latitudes, radial = radial_acceleration_grid(model, degree, altitude, step)
    figure, axes = plt.subplots(figsize=(10, 5.2), layout="constrained")
    limit = np.abs(radial).max()
    image = axes.pcolormesh(longitudes, latitudes, radial, cmap="RdBu_r", vmin=-limit, vmax=limit,
                            shading="nearest")
    figure.colorbar(image, ax=axes, label="radial perturbing acceleration (mGal = 1e-5 m/s²)",
                    shrink=0.9)
    axes.set_xlabel("longitude (°)")
    axes.set_ylabel("latitude (°)")
    axes.set_xticks(np.arange(-180, 181, 60))
    axes.set_yticks(np.arange(-90, 91, 30))
    axes.set_aspect("equal")
    axes.set_title(f"{model.name} to degree {degree}, {altitude / 1000:g} km above the "
                   f"reference radius {model.reference_radius / 1000:g} km")
    figure.savefig(out, dpi=110)
    plt.close(figure)
