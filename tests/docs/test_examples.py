"""Every worked example and every measurement script behind the pages runs, in its quick form, from any folder."""

import os
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
# Each example and the pictures it writes. examples/trade_study.py is run by
# tests/companion/test_trade_study_example.py, beside the Dask tests.
EXAMPLES = {
    "sun_synchronous_orbit.py": ["sun_synchronous_orbit.png"],
    "low_lunar_orbit.py": ["low_lunar_orbit.png"],
    "low_thrust_retargeting.py": ["low_thrust_retargeting.png"],
    "acceleration_map.py": ["acceleration_map_from_2.png", "acceleration_map_from_3.png"],
}
SCRIPTS = ["units_and_tolerances.py", "operation_costs.py", "validation_figures.py", "rotation_memory.py",
           "lunar_frame_offset.py", "tide_conversion.py", "bits_across_processors.py"]


def run(script, *arguments, cwd):
    done = subprocess.run([sys.executable, str(script), *arguments], capture_output=True, text=True,
                          cwd=cwd, timeout=300, env={**os.environ, "MPLBACKEND": "Agg"})
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_every_example_is_tested():
    shown = {p.name for p in (ROOT / "examples").glob("*.py")} - {"trade_study.py", "make_synthetic_moon.py"}
    assert shown == set(EXAMPLES)


@pytest.mark.parametrize("name", EXAMPLES)
def test_example_writes_its_pictures(name, tmp_path):
    out = run(ROOT / "examples" / name, "--quick", "--out", "pictures", cwd=tmp_path)
    for picture in EXAMPLES[name]:
        written = tmp_path / "pictures" / picture
        assert written.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", out


def test_retargeting_converges_and_arrives(tmp_path):
    out = run(ROOT / "examples" / "low_thrust_retargeting.py", "--quick", "--out", ".", cwd=tmp_path)
    assert "CONVERGED" in out
    miss_mm = float(out.split("arrival ")[1].split(" mm")[0])
    assert miss_mm < 10.0


def test_sun_synchronous_node_keeps_pace_with_the_sun(tmp_path):
    out = run(ROOT / "examples" / "sun_synchronous_orbit.py", "--quick", "--out", ".", cwd=tmp_path)
    field_line = next(line for line in out.splitlines() if "Earth turning" in line)
    rate = float(field_line.split("node moves ")[1].split(" deg/day")[0])
    assert abs(rate - 360.0 / 365.2422) < 0.05 * 360.0 / 365.2422


def test_lunar_orbit_in_the_fitted_field_follows_the_exact_one(tmp_path):
    # The fit meets its tolerance, and its orbit stays within a millimetre of
    # the exact field's over half a day (a constant error of the tolerance
    # itself would move it by about 1.5 mm).
    out = run(ROOT / "examples" / "low_lunar_orbit.py", "--quick", "--out", ".", cwd=tmp_path)
    fit_line = next(line for line in out.splitlines() if line.startswith("fitted 20-150 km"))
    tolerance = float(fit_line.split(" up to ")[1].split(" in ")[0])
    assert float(fit_line.split("max_error ")[1]) <= tolerance
    apart_m = float(out.split("at most ")[1].split(" m apart")[0])
    assert apart_m < 1e-3


def test_the_shipped_lunar_field_is_what_its_generator_writes(tmp_path):
    run(ROOT / "examples" / "make_synthetic_moon.py", "--out", "moon.tab", cwd=tmp_path)
    assert (tmp_path / "moon.tab").read_bytes() == (ROOT / "python" / "velmaris_harmonics" / "examples" / "synthetic_moon_30.tab").read_bytes()


@pytest.mark.parametrize("name", SCRIPTS)
def test_measurement_script_runs(name, tmp_path):
    out = run(ROOT / "docs" / "scripts" / name, "--quick", cwd=tmp_path)
    assert out.startswith(("|", "EGM96")), out


def test_the_field_agrees_with_the_oracle_and_laplace(tmp_path):
    out = run(ROOT / "docs" / "scripts" / "validation_figures.py", "--quick", "--plot", "errors.png", cwd=tmp_path)
    assert (tmp_path / "errors.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    rows = [line.split("|") for line in out.splitlines() if line.startswith("| ") and "check" not in line]
    assert len(rows) == 5
    for row in rows:
        assert float(row[3]) < 1e-13, row
