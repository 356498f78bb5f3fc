"""Repeated calls leave the resident set flat. The growth is printed (pytest
-s) so it can be recorded; the bound is generous, the figures are the point."""

import gc
import os

import numpy as np
import pytest

from helpers.fields import random_field, random_points

CALLS = 20_000
BOUND = 8 * 2**20


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def growth(action, label):
    for _ in range(2_000):  # let allocator pools and caches settle
        action()
    gc.collect()
    before = resident_bytes()
    for _ in range(CALLS):
        action()
    gc.collect()
    grown = resident_bytes() - before
    print(f"\n{label}: {CALLS} calls, resident set grew {grown / 1024:.0f} KiB")
    return grown


@pytest.fixture
def small_field():
    # Larger than the degree needs, so a leaked matrix would show.
    return random_field(np.random.default_rng(5), 4, 4, size=10)


def test_acceleration_function_does_not_leak(native, small_field):
    assert growth(lambda: native.acceleration_function(*small_field),
                  "acceleration_function") < BOUND


def test_failing_calls_do_not_leak(native, small_field):
    C, S, _, _ = small_field

    def refused():
        try:
            native.acceleration_function(C, S, 4, 5)
        except ValueError:
            pass

    assert growth(refused, "acceleration_function refused") < BOUND


def test_computeall_does_not_leak(native, small_field):
    f = native.acceleration_function(*small_field)
    point, multipliers = random_points(np.random.default_rng(6), 1)[0], np.ones(3)
    assert growth(lambda: f.computeall(point, multipliers), "computeall") < BOUND
