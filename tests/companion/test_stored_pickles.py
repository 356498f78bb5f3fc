"""Pickles that users keep load in this release: made by the package before it had rooms, they load as the same objects.

data/pickles_before_rooms.json holds, for each public object, its pickles at
protocols 2 and 5 (base64) as the flat package made them, under NumPy 1.26 and
under NumPy 2, and for each rotation the matrices it gave at the stored times
(hexadecimal floats). NumPy 1.26 cannot read NumPy 2's pickles of arrays, so
each environment loads those its NumPy reads. The objects, in the words of the code that made them:

    vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    vh.ModelFileError("model.gfc", 12, "the record ends early")
    vh.NumericalRangeWarning("degree 2000 beyond 1900")
    vh.FixedRotation([[0, 1, 0], [-1, 0, 0], [0, 0, 1]])
    vh.UniformRotation(7.292115e-5, 0.25, 0.1, 1.4)
    vh.IAURotation.moon(8.2e8)
    vh.SpiceRotation("ITRF93", "J2000", 8.2e8, 8.2e8 + 600.0)    # NAIF's Earth kernels
    CaseFailure.of(3, ValueError("no transfer for rise 0.2"))     # with and without velmaris_harmonics.dask imported
    vh.load_icgem, velmaris_harmonics.dask.map_cases

The IAU and SPICE rotations hold objects of the package's former modules
(``velmaris_harmonics._iau_rotation``, ``velmaris_harmonics._cubic_table``),
and the failure pickled without Dask names ``velmaris_harmonics._case_failure``.
A CaseFailure names ``velmaris_harmonics.dask``, so it loads where Dask is.
"""

import base64
import dataclasses
import importlib.util
import json
import pickle
from importlib.resources import files
from pathlib import Path

import numpy as np
import pytest

import velmaris_harmonics as vh
from velmaris_harmonics._studies.case_failure import CaseFailure

pytestmark = [pytest.mark.numpy_only,
              # NumPy 2 reading NumPy 1's pickles of arrays says so; the arrays load.
              pytest.mark.filterwarnings("ignore:numpy.core.numeric is deprecated:DeprecationWarning")]

STORED = json.loads((Path(__file__).parent / "data" / "pickles_before_rooms.json").read_text())
READABLE_BUILDS = [build for build in STORED["made_with"]
                   if build == "numpy 1" or np.lib.NumpyVersion(np.__version__) >= "2.0.0"]
ROTATIONS = ["FixedRotation", "UniformRotation", "IAURotation", "SpiceRotation"]
needs_dask = pytest.mark.skipif(importlib.util.find_spec("distributed") is None,
                                reason="a CaseFailure and map_cases name velmaris_harmonics.dask, which needs Dask")


def stored(name):
    """(build, protocol, pickle bytes) of each stored pickle of ``name`` that this NumPy reads."""
    return [(build, protocol, base64.b64decode(text)) for build in READABLE_BUILDS
            for protocol, text in STORED["made_with"][build][name]["pickles"].items()]


def loaded(name):
    return [(f"{build}, protocol {protocol}", pickle.loads(data)) for build, protocol, data in stored(name)]


def test_the_stored_pickles_name_the_former_modules():
    """They test what they claim: old pickles that name modules which have moved since."""
    named = {name: b"".join(data for _, _, data in stored(name)) for name in STORED["made_with"]["numpy 1"]}
    assert b"velmaris_harmonics._iau_rotation" in named["IAURotation"]
    assert b"velmaris_harmonics._cubic_table" in named["SpiceRotation"]
    assert b"velmaris_harmonics._case_failure" in named["CaseFailure, velmaris_harmonics.dask not imported"]


def test_a_model_loads_equal_to_the_one_read_now():
    model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    for made, copy in loaded("GravityModel"):
        assert type(copy) is vh.GravityModel, made
        assert copy.source.endswith("egm96_degree4.gfc")  # where the package was when it was made
        assert dataclasses.replace(copy, source=model.source) == model and not copy.C.flags.writeable
        assert copy.C.tobytes() == model.C.tobytes() and copy.S.tobytes() == model.S.tobytes()


@pytest.mark.parametrize("name, expected", [
    ("ModelFileError", (vh.ModelFileError, ("model.gfc", 12, "the record ends early"))),
    ("NumericalRangeWarning", (vh.NumericalRangeWarning, ("degree 2000 beyond 1900",))),
    pytest.param("CaseFailure", (CaseFailure, (3, "builtins.ValueError", "no transfer for rise 0.2")),
                 marks=needs_dask),
    pytest.param("CaseFailure, velmaris_harmonics.dask not imported",
                 (CaseFailure, (3, "builtins.ValueError", "no transfer for rise 0.2")), marks=needs_dask),
])
def test_errors_and_failures_load_with_their_parts(name, expected):
    kind, parts = expected
    for made, copy in loaded(name):
        assert type(copy) is kind, made
        if kind is vh.ModelFileError:
            assert (copy.path, copy.line, copy.reason) == parts
        elif kind is CaseFailure:
            assert (copy.index, copy.exception_type, copy.message) == parts
            assert copy.traceback.startswith("ValueError: no transfer")
        else:
            assert copy.args == parts


@pytest.mark.parametrize("name", ROTATIONS)
def test_rotations_load_and_turn_as_before_to_the_bit(name):
    for build in READABLE_BUILDS:
        made = STORED["made_with"][build][name]
        for protocol, data in made["pickles"].items():
            rotation = pickle.loads(base64.b64decode(data))
            assert type(rotation) is getattr(vh, name) and isinstance(rotation, vh.Rotation)
            for t, matrix in zip(STORED["times"], made["matrices"]):
                expected = np.array([float.fromhex(x) for x in matrix]).reshape(3, 3)
                assert rotation.matrix(t).tobytes() == expected.tobytes(), (build, protocol, t)


def test_a_public_function_loads_as_itself():
    for _, function in loaded("load_icgem"):
        assert function is vh.load_icgem


@needs_dask
def test_map_cases_loads_as_itself():
    import velmaris_harmonics.dask as vh_dask

    for _, function in loaded("map_cases"):
        assert function is vh_dask.map_cases


@pytest.mark.parametrize("former, now", [
    ("velmaris_harmonics._model", "velmaris_harmonics._models.model"),
    ("velmaris_harmonics._iau_rotation", "velmaris_harmonics._frames.iau_rotation"),
    ("velmaris_harmonics._case_failure", "velmaris_harmonics._studies.case_failure"),
    ("velmaris_harmonics._field_map", "velmaris_harmonics._map.field_map"),
])
def test_a_former_module_path_imports_the_module_itself(former, now):
    assert importlib.import_module(former) is importlib.import_module(now)


def test_every_former_path_leads_to_a_module_of_the_package():
    from velmaris_harmonics._common.moved_modules import MOVED_MODULES

    for former, now in MOVED_MODULES.items():
        spec = importlib.util.find_spec(f"velmaris_harmonics.{now}")
        assert spec is not None and spec.origin.endswith(now.replace(".", "/") + ".py"), former
    with pytest.raises(ModuleNotFoundError):
        importlib.import_module("velmaris_harmonics._no_such_module")
