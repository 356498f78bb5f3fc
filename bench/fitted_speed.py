"""Seconds per call of a few vector functions' operations from Python, timed interleaved.

Each repetition takes every (function, operation) pair once, in a new random
order, over the same points; the medians over the repetitions are kept, so
that a slow spell of a shared machine falls on all pairs alike and their
ratios hold where the absolute times do not. Each call is at a new point,
so a fitted field's cell is rarely the one before: the cache-cold case.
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
