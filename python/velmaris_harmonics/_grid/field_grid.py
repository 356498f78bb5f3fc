"""A field's values on a grid of longitude and latitude."""

from __future__ import annotations

from dataclasses import dataclass, field

import numpy as np

from .._common.shown_as import shown_as
from .grid_extra import xarray

_COMPONENTS = {
    "radial": ("m s-2", "perturbing acceleration, radial component, positive outward"),
    "north": ("m s-2", "perturbing acceleration, northward component"),
    "east": ("m s-2", "perturbing acceleration, eastward component"),
    "potential": ("m2 s-2", "perturbing potential, whose gradient is the perturbing acceleration"),
}


@shown_as("velmaris_harmonics")
@dataclass(frozen=True, eq=False)
class FieldGrid:
    """The perturbing acceleration and potential at the nodes of a grid; read-only arrays.

    acceleration_grid makes one; the arrays are made read-only.

    Parameters
    ----------
    longitudes : numpy.ndarray, shape (L,)
        Degrees, −180 to 180 (the last column repeats the first meridian).
    latitudes : numpy.ndarray, shape (K,)
        Degrees, −90 to 90, both poles included.
    radial, north, east : numpy.ndarray, shape (K, L)
        The perturbing acceleration in local axes at each node, m/s²; radial
        positive outward. At a pole, north and east are those of the node's
        meridian: the limit of the local axes along it.
    potential : numpy.ndarray, shape (K, L)
        The perturbing potential U, m²/s², with acceleration = ∇U.
    name : str
        The model's name.
    radius : float
        Radius of the grid's sphere, m: the reference radius plus the altitude.
    degree, order, from_degree : int
        The degrees ``from_degree`` to ``degree`` and orders 0 to ``order`` summed.

    Examples
    --------
    >>> from importlib.resources import files
    >>> import velmaris_harmonics as vh
    >>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    >>> grid = vh.acceleration_grid(model, 0.0, step=45.0, from_degree=3)
    >>> grid.latitudes.tolist()
    [-90.0, -45.0, 0.0, 45.0, 90.0]
    >>> grid.north.shape, grid.radius
    ((5, 9), 6378136.3)
    >>> grid.to_xarray()["radial"].attrs["units"]
    'm s-2'
    """

    longitudes: np.ndarray = field(repr=False)
    latitudes: np.ndarray = field(repr=False)
    radial: np.ndarray = field(repr=False)
    north: np.ndarray = field(repr=False)
    east: np.ndarray = field(repr=False)
    potential: np.ndarray = field(repr=False)
    name: str = ""
    radius: float = 0.0
    degree: int = 0
    order: int = 0
    from_degree: int = 2

    def __post_init__(self) -> None:
        for label in ("longitudes", "latitudes", *_COMPONENTS):
            getattr(self, label).flags.writeable = False

    def to_xarray(self) -> xarray.Dataset:
        """The grid as an ``xarray.Dataset``: coordinates latitude and longitude, CF-style units.

        Returns
        -------
        xarray.Dataset
            Variables radial, north, east (m s-2) and potential (m2 s-2) over
            (latitude, longitude); attributes model, radius_m, degree, order
            and from_degree.

        Raises
        ------
        ImportError
            Where xarray is not installed, naming the extra that installs it.
        """
        coordinates = {
            "latitude": ("latitude", self.latitudes, {"units": "degrees_north"}),
            "longitude": ("longitude", self.longitudes, {"units": "degrees_east"}),
        }
        variables = {label: (("latitude", "longitude"), getattr(self, label), {"units": units, "long_name": text})
                     for label, (units, text) in _COMPONENTS.items()}
        return xarray.Dataset(variables, coords=coordinates, attrs={
            "model": self.name, "radius_m": self.radius, "degree": self.degree, "order": self.order,
            "from_degree": self.from_degree})
