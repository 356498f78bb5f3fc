"""The public modules as users see them: the version, and each public name shown, and pickled, under its public module.

The names are shown where they are defined, so that a pickle names the public
module whatever a process imported before: checked in fresh interpreters that
import only what the check names.
"""

import tomllib
from importlib.metadata import version
from pathlib import Path

import pytest

import velmaris_harmonics as vh
from helpers.fresh_interpreter import run_fresh

pytestmark = pytest.mark.numpy_only

PYPROJECT = Path(__file__).resolve().parents[2] / "pyproject.toml"


def test_version_is_the_distributions():
    project = tomllib.loads(PYPROJECT.read_text())["project"]
    assert vh.__version__ == version(project["name"]) == project["version"]


SHOWN_WITHOUT_DASK = """
import importlib.util, pickle, sys
from velmaris_harmonics._studies.case_failure import CaseFailure
from velmaris_harmonics._studies.solve_threads import set_solve_threads, solve_threads

report["modules"] = [value.__module__ for value in (CaseFailure, solve_threads, set_solve_threads)]
report["dask imported"] = sorted(m for m in sys.modules if m in ("velmaris_harmonics.dask", "distributed", "dask"))
if importlib.util.find_spec("distributed"):  # pickle checks the class where it names it: there, Dask loads
    data = pickle.dumps(CaseFailure.of(3, ValueError("no transfer")), protocol=2)
    report["pickle names"] = [b"velmaris_harmonics.dask" in data, b"_studies" in data]
"""


def test_case_failure_is_shown_under_the_dask_module_without_importing_it(tmp_path):
    report = run_fresh(SHOWN_WITHOUT_DASK, cwd=tmp_path)
    assert report["error"] is None, report["error"]
    assert report["report"]["modules"] == ["velmaris_harmonics.dask"] * 3
    assert report["report"]["dask imported"] == []
    assert report["report"].get("pickle names", [True, False]) == [True, False]


SHOWN_AT_IMPORT = """
import velmaris_harmonics as vh
report["shown"] = {name: getattr(vh, name).__module__ for name in vh.__all__ if callable(getattr(vh, name))}
"""


def test_every_public_name_is_shown_under_the_package(tmp_path):
    report = run_fresh(SHOWN_AT_IMPORT, cwd=tmp_path)
    assert report["error"] is None, report["error"]
    assert report["report"]["shown"] == {name: "velmaris_harmonics" for name in vh.__all__
                                         if callable(getattr(vh, name))}
    assert len(report["report"]["shown"]) == len(vh.__all__) - 1  # all but NUMERICAL_DEGREE_LIMIT
