"""The fitted-field benchmark and integrator study run their smallest cases end to end (bench/fitted_*.py).

Timings are not checked here; what is: a row per requested tolerance, the
tightest-tolerance search ending at the first tolerance the fit refuses and
saying what it reached, builds kept in and found again in the cache folder,
and, where the extension evaluates fitted fields, every measured column.
"""

import re
import subprocess
import sys
from pathlib import Path

import pytest

pytest.importorskip("ducc0")  # the fit samples the field with ducc0, of the [grid] extra
import velmaris_harmonics_native as native  # noqa: E402

BENCH = Path(__file__).resolve().parents[2] / "bench"
NUMBER = r"\d+(?:\.\d+)?(?:e[+-]\d+)?"
DEGREE = 10  # a fit of a second


def run(script, *arguments, cwd):
    done = subprocess.run([sys.executable, str(BENCH / script), *map(str, arguments)], capture_output=True,
                          text=True, cwd=cwd, timeout=600)
    assert done.returncode == 0, done.stderr
    return done.stdout


def table_rows(text, first):
    """The cells of the rows of the first Markdown table whose first cell is ``first``."""
    table = next(block for block in text.split("\n\n") if block.startswith("| "))
    return [[cell.strip() for cell in line.strip("|").split("|")] for line in table.splitlines()
            if line.startswith(f"| {first} |")]


@pytest.fixture(scope="module")
def bench_runs(tmp_path_factory):
    """Two runs of the smallest case on one cache folder: the second builds nothing."""
    cache = tmp_path_factory.mktemp("cache")
    arguments = ("--degrees", DEGREE, "--tolerances", "1e-12", "tightest", "--no-lunar", "--points", 20,
                 "--repetitions", 1, "--phase-repetitions", 1, "--cache", cache)
    first = run("fitted_bench.py", *arguments, cwd=cache)
    records = {path.name: path.stat().st_mtime_ns for path in cache.iterdir()}
    second = run("fitted_bench.py", *arguments, cwd=cache)
    return first, second, records, {path.name: path.stat().st_mtime_ns for path in cache.iterdir()}


def test_a_row_per_tolerance_and_the_tightest_search_stops_at_a_refusal(bench_runs):
    """Catches a search that never ends or reports a tolerance the fit refused, rows lost or doubled, and a
    field measured at the wrong points or against the wrong series (its random-point errors over the bounds)."""
    out = bench_runs[0]
    assert "processor: " in out
    rows = table_rows(out, "earth")
    assert [row[2] for row in rows][0] == "1e-12" and rows[1][2].endswith("(tightest)")
    tightest = float(rows[1][2].split()[0])
    assert tightest < 1e-12
    (refused,) = re.findall(rf"earth {DEGREE}, tightest: (1e-\d+) failed: (.*)$", out, flags=re.M)
    assert float(refused[0]) == pytest.approx(tightest / 10) and "reached" in refused[1]
    for row in rows:
        memory, build, _, errors = row[3:7]
        assert float(memory) > 0 and float(build) > 0
        value_error = float(errors.split("/")[0])
        assert 0 < value_error <= float(row[2].split()[0])
        value, jacobian = map(float, row[7].split("/"))  # at random points, over their bounds
        assert value <= 1.0 and jacobian <= 1.0


def test_builds_are_found_again_in_the_cache(bench_runs):
    """Catches a cache that rebuilds (minutes to hours at high degree) or a table that changes with it."""
    first, second, before, after = bench_runs
    assert before == after and any(name.endswith(".vhfield") for name in before)
    assert [row[:8] for row in table_rows(first, "earth")] == [row[:8] for row in table_rows(second, "earth")]


@pytest.mark.skipif(not hasattr(native, "fitted_acceleration_function"), reason="no native fitted field")
def test_speed_and_phase_columns_are_measured(bench_runs):
    """Catches a column left empty or a phase that solves a different problem with the fitted field."""
    for row in table_rows(bench_runs[0], "earth"):
        speeds, phase, iterations, difference = row[8:11], row[11], row[12], row[13]
        assert all(re.fullmatch(NUMBER, cell) for cell in [*speeds, phase, difference])
        fitted, exact = map(int, iterations.split("/"))
        assert fitted == exact
        assert float(difference) <= 1e-9


@pytest.mark.skipif(not hasattr(native, "fitted_acceleration_function"), reason="no native fitted field")
def test_integrator_study_runs_its_smallest_case(tmp_path):
    """Catches the study's rows missing or a fitted orbit that leaves the exact one by more than the fit allows."""
    out = run("fitted_integrator_study.py", "--degree", DEGREE, "--hours", 0.5, "--altitudes", 550,
              "--tolerances", "1e-12", "--cache", tmp_path, cwd=tmp_path)
    rows = table_rows(out, "550")
    assert [row[1] for row in rows] == [f"exact {DEGREE}", "fitted 1e-12", "exact 2"]
    steps = [int(row[2]) for row in rows]
    assert min(steps) > 0
    assert float(rows[1][5]) < 1.0  # metres after half an hour
