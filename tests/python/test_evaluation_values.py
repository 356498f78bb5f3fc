"""Values computed by the returned function, as Python receives them, against
closed forms and against the independent reference."""

import numpy as np
import pytest

from helpers.comparisons import assert_close
from helpers.fields import random_field, random_points
from helpers.harmonic_reference import FieldReference

SQ5 = np.sqrt(5.0)
POLE = np.array([0.0, 0.0, 2.0])
UP = np.array([0.0, 0.0, 1.0])


def test_zonal_acceleration_at_the_pole(j2):
    assert_close(j2.compute(POLE), [0, 0, -3 * SQ5 / 16], 4e-16)


def test_zonal_jacobian_at_the_pole(j2):
    assert_close(j2.jacobian(POLE), np.diag([-3 * SQ5 / 16, -3 * SQ5 / 16, 3 * SQ5 / 8]), 4e-16)


def test_zonal_adjoint_gradient_at_the_pole(j2):
    assert_close(j2.adjointgradient(POLE, UP), [0, 0, 3 * SQ5 / 8], 4e-16)


def test_zonal_adjoint_hessian_at_the_pole(j2):
    assert_close(j2.adjointhessian(POLE, UP),
                 np.diag([15 * SQ5 / 32, 15 * SQ5 / 32, -15 * SQ5 / 16]), 4e-16)


def test_zonal_computeall_at_the_pole(j2):
    value, jacobian, gradient, hessian = j2.computeall(POLE, UP)
    assert_close(value, [0, 0, -3 * SQ5 / 16], 4e-16)
    assert_close(jacobian, np.diag([-3 * SQ5 / 16, -3 * SQ5 / 16, 3 * SQ5 / 8]), 4e-16)
    assert_close(gradient, [0, 0, 3 * SQ5 / 8], 4e-16)
    assert_close(hessian, np.diag([15 * SQ5 / 32, 15 * SQ5 / 32, -15 * SQ5 / 16]), 4e-16)


def test_zero_multipliers_give_zero_adjoints(j2):
    point = np.array([0.4, -1.2, 0.9])
    value, jacobian, gradient, hessian = j2.computeall(point, np.zeros(3))
    assert not gradient.any() and not hessian.any()
    assert np.array_equal(value, j2.compute(point))
    assert np.array_equal(jacobian, j2.jacobian(point))


# Degree 6 with several orders; 9 x 9 matrices carry entries the sum ignores.
@pytest.mark.parametrize("order,size", [(6, 7), (3, 7), (0, 9), (6, 9)])
def test_random_fields_match_the_reference(native, rng, order, size):
    C, S, degree, order = random_field(rng, 6, order, size)
    f = native.acceleration_function(C, S, degree, order)
    reference = FieldReference(C, S, degree, order)
    for point in random_points(rng, 4):
        multipliers = rng.normal(size=3)
        assert_close(f.compute(point), reference.acceleration(point), 1e-12)
        assert_close(f.jacobian(point), reference.jacobian(point), 1e-12)
        assert_close(f.adjointgradient(point, multipliers),
                     reference.adjoint_gradient(point, multipliers), 1e-12)
        assert_close(f.adjointhessian(point, multipliers),
                     reference.adjoint_hessian(point, multipliers), 1e-12)


def test_computeall_matches_the_reference(native, rng):
    C, S, degree, order = random_field(rng, 6, 5)
    f = native.acceleration_function(C, S, degree, order)
    reference = FieldReference(C, S, degree, order)
    point, multipliers = random_points(rng, 1)[0], rng.normal(size=3)
    value, jacobian, gradient, hessian = f.computeall(point, multipliers)
    assert_close(value, reference.acceleration(point), 1e-12)
    assert_close(jacobian, reference.jacobian(point), 1e-12)
    assert_close(gradient, reference.adjoint_gradient(point, multipliers), 1e-12)
    assert_close(hessian, reference.adjoint_hessian(point, multipliers), 1e-12)


def test_far_and_near_points_keep_relative_accuracy(native, rng):
    C, S, degree, order = random_field(rng, 6, 6)
    f = native.acceleration_function(C, S, degree, order)
    reference = FieldReference(C, S, degree, order)
    for radius in (1.01, 40.0):
        point = radius * np.array([0.48, -0.6, 0.64])
        assert_close(f.compute(point), reference.acceleration(point), 1e-12)
        assert_close(f.jacobian(point), reference.jacobian(point), 1e-12)
