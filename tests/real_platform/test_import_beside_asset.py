"""The module beside the real asset_asrl wheel: both import orders, each in
a fresh interpreter, and the object it returns as ASSET's own class."""

import numpy as np
import pytest

from helpers.fields import random_field
from helpers.fresh_interpreter import run_fresh

# Builds a function in the child and reports what ASSET sees of it.
_DESCRIBE = """
import numpy as np
import velmaris_harmonics_native as native
import asset_asrl
C = np.zeros((4, 4)); C[2, 0] = 1.0
f = native.acceleration_function(C, np.zeros((4, 4)), 3, 3)
report.update(
    cls=type(f).__module__ + "." + type(f).__qualname__,
    is_asset_class=type(f) is asset_asrl.VectorFunctions.VectorFunction,
    sizes=[f.IRows(), f.ORows()],
    name=f.name(),
    domain=f.input_domain().tolist(),
    value=f.compute(np.array([0.0, 0.0, 2.0])).tolist(),
    asset_version=native.asset_version,
)
"""


@pytest.mark.parametrize("first_import", ["import velmaris_harmonics_native",
                                          "import asset_asrl"])
def test_either_import_order_gives_asset_vector_functions(tmp_path, first_import):
    outcome = run_fresh(
        f"{first_import}\nimport sys\n"
        "report['asset_after_first'] = 'asset_asrl' in sys.modules\n" + _DESCRIBE,
        cwd=tmp_path)
    assert outcome["error"] is None, outcome["error"]
    report = outcome["report"]
    # Importing the module first imports asset_asrl too.
    assert report["asset_after_first"] is True
    assert report["cls"] == "asset.VectorFunctions.VectorFunction"
    assert report["is_asset_class"] is True
    assert report["sizes"] == [3, 3]
    assert report["name"] == "struct velmaris::Harmonics"
    assert report["domain"] == [[0], [3]]
    assert report["asset_version"] == "0.5.1"
    # Only C(2,0) = 1: at (0, 0, 2) the acceleration is (0, 0, -3 sqrt(5) / 16).
    np.testing.assert_allclose(report["value"], [0, 0, -3 * np.sqrt(5) / 16], rtol=0,
                               atol=1e-16)


@pytest.mark.parametrize("degree,order", [(2, 0), (6, 6), (9, 4)])
def test_sizes_name_and_domain_do_not_depend_on_the_field(native, asset, rng, degree, order):
    f = native.acceleration_function(*random_field(rng, degree, order))
    assert isinstance(f, asset.VectorFunctions.VectorFunction)
    assert (f.IRows(), f.ORows()) == (3, 3)
    assert f.name() == "struct velmaris::Harmonics"
    assert f.input_domain().tolist() == [[0], [3]]
    assert f.is_linear() is False
