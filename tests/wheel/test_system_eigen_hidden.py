"""scripts/without-system-eigen.sh hides a system's Eigen from the command it runs, and
its --check-log accepts a build log only where no Eigen of the system's was visible,
on a machine that has one and on one that has none.

Each machine is a folder of the test's own, given to the script as
VELMARIS_SYSTEM_ROOT: its usr/include/eigen3 and usr/share/eigen3 stand for
Debian's libeigen3-dev.
"""

import os
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "without-system-eigen.sh"
PLACES = ("usr/include/eigen3", "usr/share/eigen3", "usr/local/include/eigen3", "usr/local/share/eigen3")
FAKE_EIGEN = ("usr/include/eigen3/Eigen/Core", "usr/include/eigen3/Eigen/Dense",
              "usr/share/eigen3/cmake/Eigen3Config.cmake")


def script(machine, *arguments):
    return subprocess.run(["bash", str(SCRIPT), *arguments], capture_output=True, text=True, timeout=60,
                          env={**os.environ, "VELMARIS_SYSTEM_ROOT": str(machine)})


def machine_with(tmp_path, files):
    tmp_path.mkdir()
    for name in files:
        (tmp_path / name).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / name).write_text("// Eigen\n")
    return tmp_path


@pytest.mark.parametrize("files, hidden", [(FAKE_EIGEN, {"usr/include/eigen3", "usr/share/eigen3"}),
                                           ((), set())], ids=["system-eigen", "no-system-eigen"])
def test_the_command_sees_no_system_eigen_and_the_log_says_so(tmp_path, files, hidden):
    machine = machine_with(tmp_path / "machine", files)
    log = tmp_path / "build.log"
    done = script(machine, "--report", "find", str(machine), "-type", "f")
    assert done.returncode == 0, done.stderr
    log.write_text(done.stdout)
    lines = done.stdout.splitlines()
    expected = [f"System Eigen hidden: {machine}/{place} now holds 0 entries" if place in hidden
                else f"System Eigen absent: {machine}/{place} does not exist" for place in PLACES]
    assert lines[:len(PLACES)] == expected
    assert lines[len(PLACES):] == []  # the command found no file of the fake Eigen
    assert all((machine / name).is_file() for name in files)  # hidden, not touched
    assert script(machine, "--check-log", str(log)).returncode == 0


@pytest.mark.parametrize("report", [
    "",                                                                # the build ran without the script
    "System Eigen hidden: {machine}/usr/include/eigen3 now holds 3 entries",
    "System Eigen not hidden: {machine}/usr/include/eigen3 exists but is not a directory",
    "  System Eigen absent: {machine}/usr/include/eigen3 does not exist",  # not the script's own line
], ids=["no-report", "not-empty", "not-a-directory", "not-its-line"])
def test_a_log_where_eigen_may_have_been_visible_is_refused(tmp_path, report):
    machine = tmp_path / "machine"
    others = "".join(f"System Eigen absent: {machine}/{place} does not exist\n" for place in PLACES[1:])
    log = tmp_path / "build.log"
    log.write_text(report.format(machine=machine) + "\n" + others)
    done = script(machine, "--check-log", str(log))
    assert done.returncode == 1
    assert f"{machine}/usr/include/eigen3 is neither hidden and empty nor absent" in done.stderr
