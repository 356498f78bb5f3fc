"""examples/trade_study.py runs on its own from any folder: every transfer converges, on the cluster as serially."""

import re
import subprocess
import sys
from pathlib import Path

import pytest

pytest.importorskip("distributed")

EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "trade_study.py"


def test_trade_study_runs_serially_and_on_a_cluster_from_any_folder(tmp_path):
    done = subprocess.run([sys.executable, str(EXAMPLE)], capture_output=True, text=True, cwd=tmp_path, timeout=600)
    assert done.returncode == 0, done.stderr
    out = done.stdout
    timings = re.findall(r"^(serially, in one process|on a local cluster, 2 workers x 1 thread .*): "
                         r"(\d+\.\d+) s$", out, flags=re.M)
    assert [label.split(",")[0] for label, _ in timings] == ["serially", "on a local cluster"]
    solves = re.findall(r"^  \+\s*(\d+) km  (\w+) in\s+\d+ iterations, delta-v\s+(\d+\.\d+) m/s$", out, flags=re.M)
    assert len(solves) == 16
    assert {flag for _, flag, _ in solves} == {"CONVERGED"}
    assert solves[:8] == solves[8:]  # to the printed metre per second
    # Raising the orbit higher costs more.
    delta_v = [float(v) for _, _, v in solves[:8]]
    assert delta_v == sorted(delta_v) and delta_v[0] > 0
    (difference,) = re.findall(r"largest relative difference in delta-v between the two runs: (\S+)$", out, flags=re.M)
    assert float(difference) < 1e-8
