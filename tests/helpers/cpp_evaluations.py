"""Runs the C++ program evaluate_field, which prints the field's own
evaluations (Harmonics::acceleration, acceleration_with_jacobian and
acceleration_with_adjoints) as exact hexadecimal floats."""

import os
import subprocess
from dataclasses import dataclass
from pathlib import Path

import numpy as np

REPO = Path(__file__).resolve().parents[2]
DEFAULT_PROGRAM = REPO / "build" / "tests" / "real_platform" / "evaluate_field"
PROGRAM_VARIABLE = "VELMARIS_EVALUATE_FIELD"


def program_path():
    """The evaluate_field binary: $VELMARIS_EVALUATE_FIELD, else the one in build/."""
    path = Path(os.environ.get(PROGRAM_VARIABLE, DEFAULT_PROGRAM))
    assert path.is_file() and os.access(path, os.X_OK), (
        f"{path} is missing: build it with `make build` (or point "
        f"{PROGRAM_VARIABLE} at an evaluate_field binary)")
    return path


@dataclass
class CppEvaluation:
    """One point's results, matrices as 3 x 3 arrays (row i = output i)."""
    acceleration: np.ndarray       # Harmonics::acceleration
    jacobian_acceleration: np.ndarray  # acceleration_with_jacobian
    jacobian: np.ndarray
    adjoints_acceleration: np.ndarray  # acceleration_with_adjoints
    adjoints_jacobian: np.ndarray
    adjoint_gradient: np.ndarray
    adjoint_hessian: np.ndarray


def _column_major(values):
    return np.array(values).reshape(3, 3, order="F")


def _parse(line):
    kind, _, rest = line.partition(" ")
    if kind == "error":
        return rest
    assert kind == "ok", line
    v = [float.fromhex(token) for token in rest.split()]
    assert len(v) == 39, line
    return CppEvaluation(
        np.array(v[0:3]), np.array(v[3:6]), _column_major(v[6:15]),
        np.array(v[15:18]), _column_major(v[18:27]), np.array(v[27:30]),
        _column_major(v[30:39]))


def evaluate_in_cpp(field, points, multipliers):
    """A CppEvaluation per point, or the message of the error it raised."""
    C, S, degree, order = field
    C, S = np.asarray(C, float), np.asarray(S, float)
    lines = [f"{C.shape[0]} {degree} {order}"]
    lines += [" ".join(float(c).hex() for c in row) for matrix in (C, S) for row in matrix]
    lines += [" ".join(float(c).hex() for c in (*p, *m)) for p, m in zip(points, multipliers)]
    done = subprocess.run([str(program_path())], input="\n".join(lines) + "\n",
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, f"evaluate_field failed:\n{done.stdout}\n{done.stderr}"
    return [_parse(line) for line in done.stdout.splitlines()]
