"""A successful import, whether or not asset_asrl was imported first, and
what the module then holds."""

import pytest

from helpers.fresh_interpreter import run_fresh

DESCRIBE = """
import sys
import _json  # a plain extension module, for the attributes the import system adds
import velmaris_harmonics_native as native

f = native.acceleration_function
report["dir"] = dir(native)
report["plain_dunders"] = [n for n in dir(_json) if n.startswith("__")]
report["module_doc"] = native.__doc__
report["asset_version"] = native.asset_version
report["asset_version_type"] = type(native.asset_version).__name__
report["function_type"] = type(f).__name__
report["function_module"] = f.__module__
report["function_name"] = f.__name__
report["module_values"] = sorted(type(v).__name__ for k, v in vars(native).items()
                                 if not k.startswith("__"))
report["metadata_loaded"] = "importlib.metadata" in sys.modules
report["numpy_loaded"] = "numpy" in sys.modules
"""


@pytest.fixture(scope="module", params=[True, False], ids=["asset-first", "module-alone"])
def imported(request, tmp_path_factory):
    snippet = ("import asset_asrl\n" if request.param else "") + DESCRIBE
    return run_fresh(snippet, cwd=tmp_path_factory.mktemp("import"))


def test_import_succeeds_and_imports_asset(imported):
    assert imported["error"] is None, imported["error"]
    assert imported["asset_imported"]
    assert imported["report"]["metadata_loaded"]


def test_module_has_only_its_own_attributes(imported):
    report = imported["report"]
    own = set(report["dir"]) - set(report["plain_dunders"])
    assert own == {"acceleration_function", "fitted_acceleration_function", "asset_version",
                   "__version__"}
    assert set(report["plain_dunders"]) <= set(report["dir"])
    assert report["module_values"] == ["builtin_function_or_method"] * 2 + ["str"]
    assert report["module_doc"].startswith("Spherical-harmonic gravity fields")


def test_asset_version_is_the_text(imported):
    assert imported["report"]["asset_version"] == "0.5.1"
    assert imported["report"]["asset_version_type"] == "str"


def test_function_identity(imported):
    report = imported["report"]
    assert report["function_type"] == "builtin_function_or_method"
    assert report["function_module"] == "velmaris_harmonics_native"
    assert report["function_name"] == "acceleration_function"


def test_numpy_is_not_touched_by_the_import(tmp_path):
    # NumPy is looked up at the first array conversion, not at import (the
    # stand-in's own import does not load it either).
    outcome = run_fresh(DESCRIBE, cwd=tmp_path)
    assert outcome["error"] is None, outcome["error"]
    assert not outcome["report"]["numpy_loaded"]



def test_first_array_argument_brings_numpy_in(tmp_path):
    snippet = """
    import sys
    import velmaris_harmonics_native as native
    report["before"] = "numpy" in sys.modules
    j2 = [[0.0, 0.0, 0.0], [0.0, 0.0, 0.0], [1.0, 0.0, 0.0]]
    f = native.acceleration_function(j2, [[0.0] * 3] * 3, 2, 0)
    report["after"] = "numpy" in sys.modules
    report["z"] = float(f.compute([0.0, 0.0, 2.0])[2])
    """
    outcome = run_fresh(snippet, cwd=tmp_path)
    assert outcome["error"] is None, outcome["error"]
    assert outcome["report"]["before"] is False and outcome["report"]["after"] is True
    assert outcome["report"]["z"] == pytest.approx(-3 * 5**0.5 / 16)
