"""A map of the radial perturbing acceleration over longitude and latitude."""

from __future__ import annotations

import dataclasses
import multiprocessing
import os
from concurrent.futures import ProcessPoolExecutor
from typing import Callable

import numpy as np

from .._fields.functions import perturbing_acceleration
from .._models.model import GravityModel

MGAL = 1e-5  # m/s² in one milligal, the unit of gravity anomalies


def radial_acceleration_grid(model: GravityModel, degree: int, altitude: float, step: float = 1.0, *,
                             from_degree: int = 2, workers: int = 1,
                             progress: Callable[[int, int], None] | None = None):
    """Longitudes, latitudes (degrees) and the radial perturbing acceleration (mGal) on a grid.

    Parameters
    ----------
    model : GravityModel
        The model.
    degree : int
        The highest degree mapped.
    altitude : float
        Height of the map's sphere above the reference radius, m.
    step : float, optional
        Grid spacing, degrees.
    from_degree : int, optional
        The lowest degree mapped (2 to ``degree``); the degrees below it are
        left out, so that the anomalies are not drowned by J2.
    workers : int, optional
        Processes sharing the rows; each builds its function from the
        pickled model, and every point is computed as with one, so the grid
        is the same to the bit.
    progress : callable, optional
        Called with (points done, all points) as rows come in.

    Returns
    -------
    longitudes, latitudes, radial : numpy.ndarray
        The grid's longitudes and latitudes (body-fixed, degrees) and the
        radial component (latitude by longitude, mGal), positive outward.
    """
    if not 2 <= from_degree <= degree:
        raise ValueError(f"from_degree {from_degree} is outside 2 ... {degree}")
    mapped = _without_degrees_below(model, from_degree)
    radius = model.reference_radius + altitude
    longitudes = np.arange(-180.0, 180.0 + step / 2, step)
    latitudes = np.arange(-90.0, 90.0 + step / 2, step)
    longitude_radians, latitude_radians = np.radians(longitudes), np.radians(latitudes)
    rows = np.array_split(np.arange(latitudes.size), min(latitudes.size, max(32, 8 * workers)))
    radial = np.empty((latitudes.size, longitudes.size))
    done = 0

    def store(block, values):
        nonlocal done
        radial[block] = values
        done += values.size
        if progress is not None:
            progress(done, radial.size)

    if workers == 1:
        function = perturbing_acceleration(mapped, degree=degree)  # metres and seconds
        for block in rows:
            store(block, _radial_rows(function, radius, latitude_radians[block], longitude_radians))
    else:
        # Spawned, not forked: a fork would copy whatever threads and locks ASSET holds.
        with ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context("spawn"),
                                 initializer=_start_worker, initargs=(mapped, degree)) as pool:
            futures = [pool.submit(_worker_rows, radius, latitude_radians[block], longitude_radians)
                       for block in rows]
            for block, future in zip(rows, futures):
                store(block, future.result())
    return longitudes, latitudes, radial / MGAL


def _without_degrees_below(model, from_degree):
    if from_degree == 2:
        return model
    C, S = np.array(model.C), np.array(model.S)
    C[2:from_degree] = S[2:from_degree] = 0.0
    return dataclasses.replace(model, C=C, S=S)


def _radial_rows(function, radius, latitudes, longitudes):
    """The radial component at each latitude and longitude (radians) of the sphere."""
    radial = np.empty((latitudes.size, longitudes.size))
    for i, latitude in enumerate(latitudes):
        for j, longitude in enumerate(longitudes):
            unit = np.array([np.cos(latitude) * np.cos(longitude),
                             np.cos(latitude) * np.sin(longitude), np.sin(latitude)])
            radial[i, j] = function.compute(radius * unit) @ unit
    return radial


_worker_function = None  # built once in each worker from the model it was sent


def _start_worker(model, degree):
    global _worker_function
    _worker_function = perturbing_acceleration(model, degree=degree)


def _worker_rows(radius, latitudes, longitudes):
    return _radial_rows(_worker_function, radius, latitudes, longitudes)


# Two lines: one is longer than the bar.
COLOUR_BAR_LABEL = ("radial perturbing acceleration (mGal = 1e-5 m/s²)\n"
                    "positive outward (away from the body)")


def draw_map(model: GravityModel, degree: int, altitude: float, out: str | os.PathLike[str],
             step: float = 1.0, *, from_degree: int = 2, workers: int = 1,
             progress: Callable[[int, int], None] | None = None) -> None:
    """Write a PNG map of the radial perturbing acceleration at ``altitude`` (m) to ``out``.

    ``from_degree``, ``workers`` and ``progress`` are those of radial_acceleration_grid.
    """
    import matplotlib.pyplot as plt

    figure = map_figure(model, degree, altitude, step, from_degree=from_degree, workers=workers,
                        progress=progress)
    figure.savefig(out, dpi=110)
    plt.close(figure)


def map_figure(model: GravityModel, degree: int, altitude: float, step: float = 1.0, *, from_degree: int = 2,
               workers: int = 1, progress: Callable[[int, int], None] | None = None):
    """The map's matplotlib figure: the grid of radial_acceleration_grid, its colour bar and title."""
    import matplotlib
    matplotlib.use("Agg")  # files only, no display
    import matplotlib.pyplot as plt

    longitudes, latitudes, radial = radial_acceleration_grid(
        model, degree, altitude, step, from_degree=from_degree, workers=workers, progress=progress)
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
                   f"reference radius {model.reference_radius / 1000:g} km")
    return figure
