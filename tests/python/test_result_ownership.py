"""The returned function owns a copy of the field: it keeps no reference to
the inputs and is unaffected by what happens to them afterwards."""

import gc
import sys
import weakref

import numpy as np

from helpers.fields import random_field, random_points


def test_mutating_the_inputs_changes_nothing(native, rng):
    C, S, degree, order = random_field(rng, 5, 5)
    f = native.acceleration_function(C, S, degree, order)
    points = random_points(rng, 4)
    before = [f.computeall(x, np.ones(3)) for x in points]
    C[:] = 7.0
    S[:] = np.nan
    C.resize((1, 1), refcheck=False)
    after = [f.computeall(x, np.ones(3)) for x in points]
    for old, new in zip(before, after):
        assert all(np.array_equal(a, b) for a, b in zip(old, new))


def test_the_inputs_are_not_referenced(native, rng):
    C, S, degree, order = random_field(rng, 5, 5)
    counts = sys.getrefcount(C), sys.getrefcount(S)
    C_alive, S_alive = weakref.ref(C), weakref.ref(S)
    f = native.acceleration_function(C, S, degree, order)
    assert (sys.getrefcount(C), sys.getrefcount(S)) == counts
    point = random_points(rng, 1)[0]
    expected = f.compute(point)
    del C, S
    gc.collect()
    assert C_alive() is None and S_alive() is None
    assert np.array_equal(f.compute(point), expected)


def test_views_do_not_tie_the_result_to_their_base(native, rng):
    base = rng.normal(size=(12, 12))
    alive = weakref.ref(base)
    f = native.acceleration_function(base[:6, :6].T, base[6:, 6:], 5, 5)
    point = random_points(rng, 1)[0]
    expected = f.compute(point)
    base[:] = 0.0
    del base
    gc.collect()
    assert alive() is None
    assert np.array_equal(f.compute(point), expected)


def test_each_call_returns_a_new_object(native, rng):
    C, S, degree, order = random_field(rng, 4, 4)
    first = native.acceleration_function(C, S, degree, order)
    second = native.acceleration_function(C, S, degree, order)
    assert first is not second
    point = random_points(rng, 1)[0]
    assert np.array_equal(first.compute(point), second.compute(point))
    del first
    gc.collect()
    assert np.array_equal(second.compute(point), second.clone().compute(point))
