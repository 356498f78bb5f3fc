"""Seconds per call of a few vector functions' operations from Python, timed interleaved.

Each repetition takes every (function, operation) pair once, in a new random
order, over the same points; the medians over the repetitions are kept, so
that a slow spell of a shared machine falls on all pairs alike and their
ratios hold where the absolute times do not. Each call is at a new point,
at random points of a shell a fitted field's cell is rarely the one before
(the cache-cold case); along an orbit a few calls in a row fall in one cell.
"""

from __future__ import annotations

import statistics
import time

import numpy as np

OPERATIONS = ("compute", "jacobian", "adjointhessian")  # value; value and Jacobian; the adjoint Hessian too
MULTIPLIERS = np.array([0.3, -1.2, 0.8])


def shell_points(r_min: float, r_max: float, count: int, seed: int) -> np.ndarray:
    """``count`` points uniformly in direction and radius between ``r_min`` and ``r_max`` (same unit)."""
    rng = np.random.default_rng(seed)
    d = rng.standard_normal((count, 3))
    return d / np.linalg.norm(d, axis=1)[:, None] * rng.uniform(r_min, r_max, count)[:, None]


def orbit_points(radius: float, count: int, angle_step: float, inclination: float = np.radians(51.6)) -> np.ndarray:
    """``count`` points ``angle_step`` (rad) apart along a circle of ``radius`` at ``inclination``."""
    angle = np.arange(count) * angle_step
    return radius * np.stack([np.cos(angle), np.sin(angle) * np.cos(inclination),
                              np.sin(angle) * np.sin(inclination)], axis=1)


def per_call(function, operation: str, points: np.ndarray) -> float:
    call = getattr(function, operation)
    begin = time.perf_counter()
    if operation == "adjointhessian":
        for x in points:
            call(x, MULTIPLIERS)
    else:
        for x in points:
            call(x)
    return (time.perf_counter() - begin) / len(points)


def interleaved_medians(functions: dict, points: np.ndarray, repetitions: int, seed: int) -> dict:
    """{(label, operation): median seconds per call} for the functions {label: vector function}."""
    rng = np.random.default_rng(seed)
    pairs = [(label, operation) for label in functions for operation in OPERATIONS]
    samples = {pair: [] for pair in pairs}
    for _ in range(repetitions):
        for index in rng.permutation(len(pairs)):
            label, operation = pairs[index]
            samples[label, operation].append(per_call(functions[label], operation, points))
    return {pair: statistics.median(values) for pair, values in samples.items()}
