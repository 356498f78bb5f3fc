"""compute, jacobian, adjointgradient, adjointhessian and computeall of ASSET's
class against the field's own C++ evaluations (bit for bit) and against the
independent reference."""

import numpy as np
import pytest

from helpers.cpp_evaluations import evaluate_in_cpp
from helpers.comparisons import assert_close
from helpers.fields import points_and_multipliers, random_field, zonal_j2
from helpers.harmonic_reference import FieldReference

EPS = np.finfo(float).eps


def bits(values):
    return np.ascontiguousarray(values, dtype=float).view(np.uint64)


def assert_same_bits(actual, expected):
    np.testing.assert_array_equal(bits(actual), bits(expected))


@pytest.fixture(name="points_and_multipliers")
def twelve_points_and_multipliers(rng):
    return points_and_multipliers(rng, 12)


@pytest.fixture(params=["degree 6", "degree 9 order 4", "zonal"])
def case(request, field, native, points_and_multipliers):
    fields = {"degree 6": field, "zonal": zonal_j2(),
              "degree 9 order 4": random_field(np.random.default_rng(94), 9, 4, size=11)}
    chosen = fields[request.param]
    points, multipliers = points_and_multipliers
    return (native.acceleration_function(*chosen), points, multipliers,
            evaluate_in_cpp(chosen, points, multipliers))


def test_compute_jacobian_and_adjoints_are_the_cpp_results(case):
    f, points, multipliers, cpp = case
    for point, multiplier, expected in zip(points, multipliers, cpp):
        assert_same_bits(f.compute(point), expected.acceleration)
        assert_same_bits(f.jacobian(point), expected.jacobian)
        assert_same_bits(f.adjointhessian(point, multiplier), expected.adjoint_hessian)
        value, jacobian, gradient, hessian = f.computeall(point, multiplier)
        assert_same_bits(value, expected.adjoints_acceleration)
        assert_same_bits(jacobian, expected.adjoints_jacobian)
        assert_same_bits(gradient, expected.adjoint_gradient)
        assert_same_bits(hessian, expected.adjoint_hessian)


def test_adjoint_gradient_is_the_cpp_jacobian_times_the_multipliers(case):
    """ASSET forms adjointgradient itself from the order-2 Jacobian (the
    function's Jacobian evaluation is what it calls), so its rounding is
    ASSET's: it must lie within the error bound of a 3-term dot product."""
    f, points, multipliers, cpp = case
    for point, multiplier, expected in zip(points, multipliers, cpp):
        bound = 3 * EPS * (np.abs(expected.jacobian) @ np.abs(multiplier))
        difference = np.abs(f.adjointgradient(point, multiplier)
                            - expected.jacobian @ multiplier)
        assert np.all(difference <= bound), (difference, bound)


def test_results_match_the_independent_reference(field, native, points_and_multipliers):
    f = native.acceleration_function(*field)
    reference = FieldReference(*field)
    points, multipliers = points_and_multipliers
    for point, multiplier in list(zip(points, multipliers))[:6]:
        value, jacobian, gradient, hessian = f.computeall(point, multiplier)
        assert_close(f.compute(point), reference.acceleration(point), 1e-12)
        assert_close(f.jacobian(point), reference.jacobian(point), 1e-12)
        assert_close(f.adjointgradient(point, multiplier),
                     reference.adjoint_gradient(point, multiplier), 1e-12)
        expected_hessian = reference.adjoint_hessian(point, multiplier)
        assert_close(f.adjointhessian(point, multiplier), expected_hessian, 1e-12)
        assert_close(value, reference.acceleration(point), 1e-12)
        assert_close(jacobian, reference.jacobian(point), 1e-12)
        assert_close(gradient, reference.adjoint_gradient(point, multiplier), 1e-12)
        assert_close(hessian, expected_hessian, 1e-12)
