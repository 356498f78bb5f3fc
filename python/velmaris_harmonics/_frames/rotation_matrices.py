"""Elementary frame rotations, shared by the rotation models."""

from __future__ import annotations

import math

import numpy as np

# The generator of frame rotations about z: dRz(θ)/dθ = Z_GENERATOR · Rz(θ), and
# Rz(θ) = I + sin θ · Z_GENERATOR + (1 − cos θ) · Z_GENERATOR².
Z_GENERATOR = np.array([[0.0, 1.0, 0.0], [-1.0, 0.0, 0.0], [0.0, 0.0, 0.0]])


def frame_rotation(axis: int, angle: float) -> np.ndarray:
    """The matrix that takes coordinates to a frame turned by ``angle`` about ``axis`` (0, 1, 2)."""
    c, s = math.cos(angle), math.sin(angle)
    i, j = (axis + 1) % 3, (axis + 2) % 3
    m = np.eye(3)
    m[i, i], m[i, j], m[j, i], m[j, j] = c, s, -s, c
    return m


def column_major(matrix) -> np.ndarray:
    """A 3 × 3 matrix as the 9 entries of an ASSET expression, column by column."""
    return np.ascontiguousarray(np.asarray(matrix, dtype=float).flatten(order="F"))


def finite(label: str, value) -> float:
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{label} must be finite, not {value!r}")
    return value
