"""acceleration_grid's bad inputs: a ValueError naming the argument, before anything is made."""

import sys

import numpy as np
import pytest

from helpers import egm96
import velmaris_harmonics as vh

pytestmark = pytest.mark.numpy_only


@pytest.fixture
def model():
    C, S = egm96.arrays(5)
    return vh.GravityModel("EGM96", egm96.GM, egm96.REFERENCE_RADIUS, 4, 4, C, S)


@pytest.mark.parametrize("arguments, message", [
    ({"step": 0.0}, r"step=0\.0: the grid spacing must be positive and divide 180 degrees"),
    ({"step": -1.0}, r"step=-1\.0: the grid spacing must be positive"),
    ({"step": float("nan")}, r"step=nan: "),
    ({"step": 7.0}, r"step=7\.0: the grid spacing must be positive and divide 180 degrees"),
    ({"step": 200.0}, r"step=200\.0: "),
    ({"step": 0.3333}, r"step=0\.3333: "),
    ({"altitude": -egm96.REFERENCE_RADIUS}, r"altitude=-6378136\.3: must be finite and above minus the reference radius"),
    ({"altitude": -7e6}, r"altitude=-7000000\.0: "),
    ({"altitude": float("inf")}, r"altitude=inf: "),
    ({"degree": 5}, r"degree 5 is outside 2 \.\.\. 4"),
    ({"degree": 1}, r"degree 1 is outside 2 \.\.\. 4"),
    ({"order": 5}, r"order 5 is outside 0 \.\.\. 4"),
    ({"degree": 3, "order": 4}, r"order 4 is outside 0 \.\.\. 3"),
    ({"from_degree": 1}, r"from_degree 1 is outside 2 \.\.\. 4"),
    ({"degree": 3, "from_degree": 4}, r"from_degree 4 is outside 2 \.\.\. 3"),
    ({"threads": 0}, r"threads 0: at least 1"),
    # 1.8 million by 3.6 million nodes: no machine holds it, and nothing is allocated to find out.
    ({"step": 1e-4}, r"step=0\.0001: a grid of 1800001 x 3600001 nodes needs about .* GB, more than the"),
])
def test_bad_input_is_refused_naming_the_argument(model, arguments, message):
    given = {"altitude": 0.0, "step": 30.0, **arguments}
    with pytest.raises(ValueError, match=message):
        vh.acceleration_grid(model, given.pop("altitude"), given.pop("step"), **given)


@pytest.mark.parametrize("step, rings", [(1.0, 181), (0.25, 721), (0.1, 1801), (180.0, 2), (45, 5)])
def test_every_step_dividing_180_is_taken(step, rings):
    from velmaris_harmonics._grid.grid_nodes import GridNodes
    nodes = GridNodes.checked(step)
    assert nodes.latitude_count == rings and nodes.longitude_count == 2 * rings - 1
    assert nodes.latitudes[0] == -90 and nodes.latitudes[-1] == 90 and nodes.longitudes[-1] == 180
    np.testing.assert_allclose(np.diff(nodes.latitudes), step, rtol=1e-12)


@pytest.mark.parametrize("field", [None, "EGM96", np.zeros((5, 5))])
def test_anything_but_a_model_is_a_type_error_naming_the_type_taken(field):
    with pytest.raises(TypeError, match="a grid is made of a GravityModel, not of"):
        vh.acceleration_grid(field, 0.0)


def test_without_ducc0_the_error_names_the_extra(model, monkeypatch):
    monkeypatch.setitem(sys.modules, "ducc0", None)  # import ducc0 then raises ImportError
    with pytest.raises(ImportError, match=r"ducc0 is not installed; grids need it: "
                                          r"pip install 'velmaris-harmonics-native\[grid\]'"):
        vh.acceleration_grid(model, 0.0, 30.0)
