"""FieldGrid.to_xarray: the grid as an xarray Dataset, or an ImportError naming the extra."""

import sys

import numpy as np
import pytest

pytest.importorskip("ducc0")

import velmaris_harmonics as vh
from helpers.kaula_field import kaula_model


@pytest.fixture(scope="module")
def grid():
    return vh.acceleration_grid(kaula_model(20), 400e3, 10.0, from_degree=3)


def test_dataset_holds_the_arrays_with_coordinates_and_units(grid):
    pytest.importorskip("xarray")
    dataset = grid.to_xarray()
    assert dict(dataset.sizes) == {"latitude": 19, "longitude": 37}
    np.testing.assert_array_equal(dataset["latitude"], grid.latitudes)
    np.testing.assert_array_equal(dataset["longitude"], grid.longitudes)
    assert dataset["latitude"].attrs["units"] == "degrees_north"
    assert dataset["longitude"].attrs["units"] == "degrees_east"
    for label, units in [("radial", "m s-2"), ("north", "m s-2"), ("east", "m s-2"), ("potential", "m2 s-2")]:
        assert dataset[label].dims == ("latitude", "longitude")
        assert dataset[label].attrs["units"] == units
        np.testing.assert_array_equal(dataset[label].values, getattr(grid, label))
    assert dataset.attrs["radius_m"] == grid.radius and dataset.attrs["from_degree"] == 3
    # Selecting by coordinate reaches the node: the north pole at the antimeridian.
    assert dataset["radial"].sel(latitude=90, longitude=180).item() == grid.radial[-1, -1]


def test_without_xarray_the_error_names_the_extra(grid, monkeypatch):
    monkeypatch.setitem(sys.modules, "xarray", None)
    with pytest.raises(ImportError, match=r"xarray is not installed; grids need it: "
                                          r"pip install 'velmaris-harmonics-native\[grid\]'"):
        grid.to_xarray()
