"""The companion without asset_asrl: files, models and pickles work with NumPy alone; ASSET functions say what they need.

The check runs in a fresh interpreter. Where asset_asrl is installed, a finder
hides it (and the extension, which needs it); make test-companion also runs
it in an environment that never had asset_asrl.
"""

import json
import subprocess
import sys
from importlib.util import find_spec

import pytest

pytestmark = pytest.mark.numpy_only

HIDE_ASSET = """
import sys

class Absent:
    def find_spec(self, name, path=None, target=None):
        if name.split(".")[0] in ("asset_asrl", "asset", "velmaris_harmonics_native"):
            raise ModuleNotFoundError(f"No module named {name!r}", name=name)

sys.meta_path.insert(0, Absent())
"""

CHECK = """
import json, pickle, sys
import velmaris_harmonics as vh

model = vh.load_model(sys.argv[1])
refusals = []
for function in (vh.nondimensional_acceleration, vh.perturbing_acceleration,
                 lambda model: vh.inertial_acceleration(model, vh.UniformRotation(7.292115e-5))):
    try:
        function(model)
    except ImportError as error:
        refusals.append([str(error), error.name])
print(json.dumps({
    "model": [model.name, model.max_degree, model.C[4, 4]],
    "round_trip": pickle.loads(pickle.dumps(model)) == model,
    "refusals": refusals,
    "asset_modules": [m for m in sys.modules if m.split(".")[0] in ("asset_asrl", "asset", "velmaris_harmonics_native")],
}))
"""


def run_without_asset(*arguments):
    hide = HIDE_ASSET if find_spec("asset_asrl") is not None else ""
    return subprocess.run([sys.executable, "-c", hide + CHECK, *map(str, arguments)],
                          capture_output=True, text=True, check=True)


def test_files_and_models_need_numpy_alone(egm96_gfc):
    seen = json.loads(run_without_asset(egm96_gfc).stdout)
    assert seen["model"] == ["EGM96", 4, -0.188560802735e-06]
    assert seen["round_trip"]
    assert seen["asset_modules"] == []


def test_asset_functions_raise_import_error_naming_asset_asrl(egm96_gfc):
    refusals = json.loads(run_without_asset(egm96_gfc).stdout)["refusals"]
    assert len(refusals) == 3
    for message, name in refusals:
        assert name == "asset_asrl"
        assert message.startswith("the ASSET functions of velmaris_harmonics need asset_asrl 0.5.1 "
                                  "(pip install asset_asrl==0.5.1)")
        assert "Reading model files needs only NumPy." in message
