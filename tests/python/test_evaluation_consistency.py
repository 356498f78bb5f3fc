"""The function's evaluation paths agree with one another exactly: every
path reads the same Taylor coefficients, and lower-order coefficients are
formed identically whatever the jet order."""

import numpy as np
import pytest

from helpers.fields import random_field, random_points


@pytest.fixture
def field(rng):
    return random_field(rng, 6, 4, size=8)


def test_computeall_parts_equal_the_single_operations(function, rng):
    for point in random_points(rng, 8):
        multipliers = rng.normal(size=3)
        value, jacobian, gradient, hessian = function.computeall(point, multipliers)
        assert np.array_equal(value, function.compute(point))
        assert np.array_equal(jacobian, function.jacobian(point))
        assert np.array_equal(gradient, function.adjointgradient(point, multipliers))
        assert np.array_equal(hessian, function.adjointhessian(point, multipliers))


def test_jacobian_and_adjoint_hessian_are_exactly_symmetric(function, rng):
    for point in random_points(rng, 8):
        _, jacobian, _, hessian = function.computeall(point, rng.normal(size=3))
        assert np.array_equal(jacobian, jacobian.T)
        assert np.array_equal(hessian, hessian.T)


def test_each_lane_equals_computeall_at_its_point(function, rng):
    points, multipliers = random_points(rng, 4), rng.normal(size=(4, 3))
    values, jacobians, gradients, hessians = function.computeall_lanes(points, multipliers)
    for lane in range(4):
        value, jacobian, gradient, hessian = function.computeall(points[lane], multipliers[lane])
        assert np.array_equal(values[lane], value)
        assert np.array_equal(jacobians[lane], jacobian)
        assert np.array_equal(gradients[lane], gradient)
        assert np.array_equal(hessians[lane], hessian)


def test_identical_lanes_give_identical_results(function, rng):
    point, multipliers = random_points(rng, 1)[0], rng.normal(size=3)
    results = function.computeall_lanes(np.tile(point, (4, 1)), np.tile(multipliers, (4, 1)))
    for part in results:
        assert all(np.array_equal(part[lane], part[0]) for lane in range(4))


def test_clone_gives_the_same_values(function, rng):
    clone = function.clone()
    assert clone is not function
    for point in random_points(rng, 4):
        multipliers = rng.normal(size=3)
        for ours, theirs in zip(function.computeall(point, multipliers),
                                clone.computeall(point, multipliers)):
            assert np.array_equal(ours, theirs)


def test_clone_outlives_its_source(native, field, rng):
    source = native.acceleration_function(*field)
    point = random_points(rng, 1)[0]
    expected = source.compute(point)
    clone = source.clone()
    del source
    assert np.array_equal(clone.compute(point), expected)


@pytest.mark.parametrize("degree,order,size", [(2, 0, 3), (6, 4, 8), (4, 4, 10)])
def test_sizes_and_name_do_not_depend_on_the_field(native, rng, degree, order, size):
    f = native.acceleration_function(*random_field(rng, degree, order, size))
    assert f.IRows() == 3 and f.ORows() == 3
    assert f.name() == "struct velmaris::Harmonics"
    assert f.clone().name() == "struct velmaris::Harmonics"
