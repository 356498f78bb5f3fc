"""acceleration_grid against another library's gravity grid: pyshtools' MakeGravGridDH (SHTOOLS)."""

import numpy as np
import pytest

pytest.importorskip("ducc0")
pyshtools = pytest.importorskip("pyshtools")

import velmaris_harmonics as vh
from helpers.kaula_field import kaula_model


def on_our_nodes(values):
    """pyshtools' grid (latitudes 90 ... -90, longitudes 0 ... 360) on ours (-90 ... 90, -180 ... 180)."""
    values = values[::-1]
    half = values.shape[1] // 2
    return np.concatenate([values[:, half:], values[:, 1:half + 1]], axis=1)


@pytest.mark.parametrize("altitude", [0.0, 400e3])
def test_the_grid_is_pyshtools_gravity_grid(altitude):
    # pyshtools' equally spaced grid for degree lmax has 90 / (lmax + 1) degrees between nodes: 1.5 for 59.
    model = kaula_model(59)
    grid = vh.acceleration_grid(model, altitude, 1.5)
    radial, theta, phi, _, potential = pyshtools.backends.shtools.MakeGravGridDH(
        np.array([model.C, model.S]), model.gm, model.reference_radius, a=grid.radius, f=0.0, lmax=59,
        sampling=2, extend=True, normal_gravity=0)
    # pyshtools' theta component points south; at the poles it gives no horizontal component, so only
    # the rings between are compared there.
    for ours, theirs, rows in [(grid.potential, potential, slice(None)), (grid.radial, radial, slice(None)),
                               (grid.north, -theta, slice(1, -1)), (grid.east, phi, slice(1, -1))]:
        theirs = on_our_nodes(theirs)
        assert theirs.shape == ours.shape
        np.testing.assert_allclose(ours[rows], theirs[rows], rtol=0, atol=1e-13 * np.abs(theirs).max())
