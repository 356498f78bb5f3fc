"""The perturbing acceleration and potential of a model on a grid, by synthesis along latitude rings."""

from __future__ import annotations

import math
import operator
from typing import Callable

from .._common.shown_as import shown_as
from .._fields.function_arguments import truncation
from .._models.model import GravityModel
from .field_grid import FieldGrid
from .grid_model import grid_model
from .grid_nodes import GridNodes
from .synthesis import synthesise

# Bytes per coefficient while synthesising: three complex sets and their degree factors.
_BYTES_PER_COEFFICIENT = 64


@shown_as("velmaris_harmonics")
def acceleration_grid(model: GravityModel, altitude: float, step: float = 1.0, *, degree: int | None = None,
                      order: int | None = None, from_degree: int = 2, threads: int = 1,
                      progress: Callable[[int, int], None] | None = None) -> FieldGrid:
    """The perturbing acceleration and potential on a grid of longitude and latitude.

    Parameters
    ----------
    model : GravityModel
        The model.
    altitude : float
        Height of the grid's sphere above the reference radius, m; above
        −reference radius. Below 0 the truncated series is summed as it
        stands, where it need not converge.
    step : float, optional
        Grid spacing, degrees; positive and dividing 180.
    degree : int, optional
        Highest degree, ``from_degree`` to ``model.max_degree`` (default: all).
    order : int, optional
        Highest order, 0 to min(degree, ``model.max_order``) (default: that bound).
    from_degree : int, optional
        Lowest degree, 2 to ``degree``; 3 leaves out J2 and shows the anomalies.
    threads : int, optional
        Threads of the synthesis (at least 1).
    progress : callable, optional
        Called with (nodes done, all nodes) as bands of latitude are made.

    Returns
    -------
    FieldGrid
        Longitudes −180 ... 180 and latitudes −90 ... 90 every ``step``;
        radial, north and east in m/s², potential in m²/s², each of shape
        (latitudes, longitudes).

    Raises
    ------
    ValueError
        Naming the argument: a step that is not positive or does not divide
        180, an altitude at or below −reference radius, a degree, order or
        from_degree out of range, threads below 1, or a grid too large for
        the memory available (checked before anything is allocated).
    TypeError
        For a model that is not a GravityModel.
    ImportError
        Where ducc0 is not installed (the extra ``velmaris-harmonics-native[grid]``).

    Notes
    -----
    Along a ring of latitude the Legendre functions serve every longitude
    and the sum over longitude is an FFT (ducc0's spin-weighted synthesis:
    spin 0 for the potential and its radial derivative, spin 1 for the
    horizontal gradient). Each component equals the point field's
    (``perturbing_acceleration`` turned to local axes) within 1e-12 GM/r².

    Examples
    --------
    >>> from importlib.resources import files
    >>> import velmaris_harmonics as vh
    >>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    >>> grid = vh.acceleration_grid(model, 400e3, step=30.0)
    >>> grid.radial.shape, grid.latitudes[[0, -1]].tolist(), grid.longitudes[[0, -1]].tolist()
    ((7, 13), [-90.0, 90.0], [-180.0, 180.0])
    >>> bool((grid.radial[-1] > 0).all())      # J2 weakens the pull over the north pole: outward
    True
    """
    model = grid_model(model)
    nodes = GridNodes.checked(step)
    if not (math.isfinite(altitude) and altitude > -model.reference_radius):
        raise ValueError(f"altitude={altitude!r}: must be finite and above minus the reference radius "
                         f"({-model.reference_radius!r} m)")
    degree, order = truncation(model, degree, order)
    from_degree = operator.index(from_degree)
    if not 2 <= from_degree <= degree:
        raise ValueError(f"from_degree {from_degree} is outside 2 ... {degree}")
    threads = operator.index(threads)
    if threads < 1:
        raise ValueError(f"threads {threads}: at least 1")
    nodes.check_memory(_BYTES_PER_COEFFICIENT * (degree + 1) * (order + 1))
    radius = model.reference_radius + altitude
    potential, radial, north, east = synthesise(model, radius, nodes, degree, order, from_degree, threads,
                                                progress)
    return FieldGrid(nodes.longitudes, nodes.latitudes, radial, north, east, potential, name=model.name,
                     radius=radius, degree=degree, order=order, from_degree=from_degree)
