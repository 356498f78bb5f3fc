"""make companion-from-source: an environment runs the companion from python/, and installing the wheel undoes it.

Checked on a bare environment made for the test (no pip, nothing installed),
where the package can come from python/ alone.
"""

import subprocess
import sys
from pathlib import Path

import pytest

pytestmark = pytest.mark.numpy_only

REPOSITORY = Path(__file__).resolve().parents[2]
SCRIPT = REPOSITORY / "scripts" / "companion-from-source.sh"

WHERE = ("import importlib.util, sys, sysconfig; spec = importlib.util.find_spec('velmaris_harmonics'); "
         "print(spec and spec.origin); "
         "print(sys.path.index(sysconfig.get_paths()['purelib'])); "
         "print(sys.path.index(sys.argv[1]) if sys.argv[1] in sys.path else -1); "
         "print(sys.path.count(sys.argv[1]))")


@pytest.fixture(scope="module")
def bare_venv(tmp_path_factory):
    venv = tmp_path_factory.mktemp("bare") / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(venv)], check=True)
    return venv


def script(*arguments):
    return subprocess.run(["bash", str(SCRIPT), *map(str, arguments)], capture_output=True, text=True, check=True)


def where(venv):
    """(origin of velmaris_harmonics or "None", index of site-packages and of python/ on sys.path, python/'s count)."""
    done = subprocess.run([str(venv / "bin" / "python"), "-c", WHERE, str(REPOSITORY / "python")],
                          capture_output=True, text=True, check=True, cwd=venv)
    origin, site, source, count = done.stdout.split()
    return origin, int(site), int(source), int(count)


def test_the_source_tree_comes_first_then_goes(bare_venv):
    assert where(bare_venv)[0] == "None"  # nothing installed
    done = script(bare_venv)
    assert "runs velmaris_harmonics from" in done.stdout
    origin, site, source, count = where(bare_venv)
    assert origin == str(REPOSITORY / "python" / "velmaris_harmonics" / "__init__.py")
    assert 0 <= source < site and count == 1
    script(bare_venv)  # twice changes nothing
    assert where(bare_venv)[1:] == (site, source, 1)
    script("--off", bare_venv)
    assert where(bare_venv)[0] == "None" and where(bare_venv)[2] == -1


def test_an_environment_not_yet_made_is_named_and_passed_over(tmp_path):
    done = script(tmp_path / "absent")
    assert "does not exist yet" in done.stderr
    assert script("--off", tmp_path / "absent").stderr == ""


def test_installing_the_wheel_first_undoes_it():
    """install-real-platform.sh, which every test target runs, takes the source tree away before it installs."""
    lines = (REPOSITORY / "scripts" / "install-real-platform.sh").read_text().splitlines()
    undo = [i for i, line in enumerate(lines) if line.strip() == 'bash scripts/companion-from-source.sh --off "$venv"']
    install = [i for i, line in enumerate(lines) if "--force-reinstall build-python/wheels/product/" in line]
    assert len(undo) == 1 and len(install) == 1 and undo[0] < install[0]
