"""A solver-sized run: 100,000 points on two threads. The time is printed
for the record (run pytest with -s to see it), never asserted."""

import time

import numpy as np

from helpers.fields import random_field, random_points

POINTS = 100_000


def test_hundred_thousand_points_on_two_threads(native, asset):
    rng = np.random.default_rng(99)
    f = native.acceleration_function(*random_field(rng, 6, 6))
    X, L = random_points(rng, POINTS), rng.normal(size=(POINTS, 3))

    start = time.perf_counter()
    values, gradients, (rows, columns, kkt) = asset.kkt_evaluate(f, X, L, threads=2)
    seconds = time.perf_counter() - start
    print(f"\nkkt_evaluate: {POINTS} points, 2 threads, {seconds:.3f} s, "
          f"{POINTS / seconds:,.0f} points/s")

    assert len(rows) == len(columns) == len(kkt) == 15 * POINTS
    assert np.isfinite(kkt).all()
    for p in rng.choice(POINTS, size=40, replace=False):
        value, _, gradient, _ = f.computeall(X[p], L[p])
        assert np.array_equal(values[p], value)
        assert np.array_equal(gradients[p], gradient)
