"""map_cases on a local Dask cluster of two worker processes: the serial results to the bit, failures kept per case,
a killed worker made good, and refusals that name what is wrong."""

import os
import subprocess
import sys
import threading

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()

import spiceypy

distributed = pytest.importorskip("distributed")

import velmaris_harmonics as vh  # noqa: E402
from helpers.dask_solves import (  # noqa: E402
    CountingRotation, FixedTilt, Unturnable, canonical_units, counts, earth_rotation, evaluate, process_and_threads,
    retarget, retarget_or_die_once, retarget_unless_marked)
from helpers.spice_kernels import load_earth_kernels  # noqa: E402
from velmaris_harmonics.dask import CaseFailure, map_cases  # noqa: E402

# (duration, rise) in canonical units: about 8 to 16 minutes, 6 to 57 km.
CASES = [(0.6, 0.001), (0.7, 0.002), (0.8, 0.004), (0.9, 0.005), (1.0, 0.006), (1.1, 0.008),
         (1.2, 0.009), (0.75, 0.003)]


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        client.wait_for_workers(2)
        yield client


@pytest.fixture
def units(egm96_model):
    length_unit, time_unit = canonical_units(egm96_model)
    return dict(length_unit=length_unit, time_unit=time_unit)


def serially(solve, cases, gravity):
    return [solve(gravity, case) for case in cases]


def same_bits(got, expected):
    return [np.asarray(g).tobytes() for g in got] == [np.asarray(e).tobytes() for e in expected]


def test_retargeting_equals_the_serial_solves_to_the_bit(client, egm96_model, units):
    rotation = earth_rotation()
    got = map_cases(client, retarget, CASES, egm96_model, rotation, **units)
    gravity = vh.inertial_acceleration(egm96_model, rotation, **units)
    assert same_bits(got, serially(retarget, CASES, gravity))


# Positions in canonical units; with a rotation, the time follows the position.
POINT = np.array([0.62, -0.85, 0.58])
BUILDERS = [
    ("inertial", True, False, lambda m, r, u: vh.inertial_acceleration(m, r, **u)),
    ("inertial with the central term", True, True, lambda m, r, u: vh.inertial_acceleration(m, r, **u, central=True)),
    ("body-fixed", False, False, lambda m, r, u: vh.perturbing_acceleration(m, **u)),
    ("body-fixed with the central term", False, True, lambda m, r, u: vh.perturbing_acceleration(m, **u, central=True)),
]


@pytest.mark.parametrize("label, turning, central, builder", BUILDERS, ids=[b[0] for b in BUILDERS])
@pytest.mark.parametrize("degree, order", [(None, None), (3, 1)])
def test_workers_get_the_function_the_package_builds(client, egm96_model, units, label, turning, central,
                                                      builder, degree, order):
    rotation = earth_rotation() if turning else None
    points = [np.append(POINT * scale, [1.5 * scale] if turning else []) for scale in (1.0, 1.3, 2.0)]
    got = map_cases(client, evaluate, points, egm96_model, rotation, **units, degree=degree, order=order,
                    central=central)
    truncated = dict(units, degree=degree, order=order)
    expected = serially(evaluate, points, builder(egm96_model, rotation, truncated))
    assert same_bits([a for pair in got for a in pair], [a for pair in expected for a in pair])


@pytest.mark.parametrize("rotation", [vh.IAURotation.moon(8.0e8), FixedTilt(0.4), vh.FixedRotation(FixedTilt(0.4).R)],
                         ids=["IAU Moon", "a class of its own", "fixed"])
def test_any_picklable_rotation_turns_the_field(client, egm96_model, units, rotation):
    points = [np.append(POINT * scale, [3.0e4 * scale]) for scale in (1.0, 1.7)]
    got = map_cases(client, evaluate, points, egm96_model, rotation, **units)
    expected = serially(evaluate, points, vh.inertial_acceleration(egm96_model, rotation, **units))
    assert same_bits([a for pair in got for a in pair], [a for pair in expected for a in pair])
    # The turn is in the result: not the field evaluated at the inertial position.
    unturned = serially(evaluate, points, vh.inertial_acceleration(egm96_model, vh.FixedRotation(), **units))
    assert not np.allclose(got[0][0], unturned[0][0])


def test_a_spice_rotation_turns_the_field_on_workers_without_kernels(client, egm96_model, units):
    load_earth_kernels()
    try:
        rotation = vh.SpiceRotation("ITRF93", "J2000", 8.2e8, 8.2e8 + 86400.0)
    finally:
        spiceypy.kclear()
    assert set(client.run(spiceypy.ktotal, "ALL").values()) == {0}
    points = [np.append(POINT * scale, [10.0 * scale]) for scale in (1.0, 1.7)]  # within the day
    got = map_cases(client, evaluate, points, egm96_model, rotation, **units)
    expected = serially(evaluate, points, vh.inertial_acceleration(egm96_model, rotation, **units))
    assert same_bits([a for pair in got for a in pair], [a for pair in expected for a in pair])


def test_a_failing_case_leaves_its_failure_and_the_others_finish(client, egm96_model, units):
    cases = CASES[:5] + [(0.9, 0.004, "fail")] + CASES[5:]
    rotation = earth_rotation()
    got = map_cases(client, retarget_unless_marked, cases, egm96_model, rotation, **units)

    failure = got.pop(5)
    assert isinstance(failure, CaseFailure)
    assert (failure.index, failure.exception_type, failure.message) == (5, "builtins.ValueError",
                                                                         "no transfer for rise 0.004")
    assert "in retarget_unless_marked" in failure.traceback
    assert failure.traceback.rstrip().endswith("ValueError: no transfer for rise 0.004")
    assert str(failure) == "case 5 failed: builtins.ValueError: no transfer for rise 0.004"
    gravity = vh.inertial_acceleration(egm96_model, rotation, **units)
    assert same_bits(got, serially(retarget, CASES, gravity))


def test_a_function_that_cannot_be_built_ends_the_call_with_its_error(client, egm96_model, units):
    with pytest.raises(RuntimeError, match="^no rotation table on this machine$"):
        map_cases(client, evaluate, [np.append(POINT, 0.0)] * 3, egm96_model, Unturnable(), **units)


def test_each_worker_receives_the_rotation_once_and_builds_the_function_once(client, egm96_model, units):
    # Units no other test uses, so that no worker holds this function yet.
    units = dict(units, length_unit=units["length_unit"] * (1 + 2**-40))
    rotation = CountingRotation(earth_rotation().rate, angle_at_epoch=earth_rotation().angle_at_epoch)
    before = client.run(counts)

    ran_on = {pid for pid, _, _ in map_cases(client, process_and_threads, range(12), egm96_model, rotation, **units)}
    assert ran_on == set(client.run(os.getpid).values())  # both workers took several cases
    # One function built and one rotation received per worker process, for all its cases.
    after = client.run(counts)
    assert {worker: (built - before[worker][0], received - before[worker][1])
            for worker, (built, received) in after.items()} == {worker: (1, 1) for worker in before}

    again = map_cases(client, process_and_threads, range(6), egm96_model, rotation, **units)
    assert len(again) == 6
    assert [built for built, _ in client.run(counts).values()] == [built for built, _ in after.values()]


def test_solves_share_the_cores_of_their_host(client, egm96_model, units):
    results = map_cases(client, process_and_threads, range(4), egm96_model, None, **units)
    cores = len(os.sched_getaffinity(0))
    # Two workers of one thread each on this host: half its cores per solve, at least one.
    assert {threads for _, threads, _ in results} == {max(1, cores // 2)}
    assert {omp for _, _, omp in results} == {"1"}  # Dask's nanny starts workers with one OpenMP thread


def test_a_worker_killed_mid_run_loses_no_case(client, egm96_model, units, tmp_path):
    marker = str(tmp_path / "died-once")
    cases = CASES[:3] + [(0.85, 0.004, marker)] + CASES[3:]
    rotation = earth_rotation()
    pids_before = set(client.run(os.getpid).values())

    got = map_cases(client, retarget_or_die_once, cases, egm96_model, rotation, **units)

    assert os.path.exists(marker)  # the case did kill its first worker
    client.wait_for_workers(2)
    assert set(client.run(os.getpid).values()) != pids_before  # the nanny started a new one
    gravity = vh.inertial_acceleration(egm96_model, rotation, **units)
    assert same_bits(got, serially(retarget, CASES[:3] + [(0.85, 0.004)] + CASES[3:], gravity))


def test_a_closed_client_is_refused_naming_its_scheduler(client, egm96_model):
    address = client.scheduler.address
    closed = distributed.Client(address)
    closed.close()
    with pytest.raises(ConnectionError, match=f"the Dask client of the scheduler at {address} is closed"):
        map_cases(closed, evaluate, [POINT], egm96_model)


def test_a_scheduler_that_went_away_is_refused_naming_its_address(egm96_model):
    with distributed.LocalCluster(n_workers=0, processes=False, dashboard_address=":0") as cluster:
        address = cluster.scheduler_address
        orphan = distributed.Client(address)
    try:
        with pytest.raises(ConnectionError, match=f"cannot reach the Dask scheduler at {address}"):
            map_cases(orphan, evaluate, [POINT], egm96_model)
    finally:
        orphan.close(timeout=5)


class SolveHoldingALock:
    def __init__(self):
        self.lock = threading.Lock()

    def __call__(self, gravity, case):
        return case


@pytest.mark.parametrize("where, cases, solve", [
    ("case 2", [POINT, POINT, threading.Lock(), POINT], evaluate),
    ("case 0", [(p for p in [POINT])], evaluate),  # a generator
    ("solve", [POINT], SolveHoldingALock()),
], ids=["a lock", "a generator", "a solve holding a lock"])
def test_what_cannot_be_pickled_is_named(client, egm96_model, where, cases, solve):
    with pytest.raises(TypeError, match=f"^{where} cannot be pickled for the Dask cluster"):
        map_cases(client, solve, cases, egm96_model)


def test_the_package_imports_without_dask_and_its_dask_module_says_what_it_needs():
    hide_dask = """
import sys

class Absent:
    def find_spec(self, name, path=None, target=None):
        if name.split(".")[0] in ("dask", "distributed"):
            raise ModuleNotFoundError(f"No module named {name!r}", name=name)

sys.meta_path.insert(0, Absent())
import velmaris_harmonics
assert not [m for m in sys.modules if m.split(".")[0] in ("dask", "distributed")]
try:
    import velmaris_harmonics.dask
except ImportError as error:
    print(error)
"""
    done = subprocess.run([sys.executable, "-c", hide_dask], capture_output=True, text=True, check=True)
    assert done.stdout.strip() == ("velmaris_harmonics.dask needs dask[distributed] "
                                   "(pip install \"dask[distributed]>=2024.8.0\")")
