"""The extension's function inside the real asset_asrl 0.5.1: its class, its values, ASSET's algebra on it."""

import numpy as np
import pytest

import asset_asrl.VectorFunctions as vf
import velmaris_harmonics_native as native
from helpers.fields import random_field
from helpers.harmonic_reference import FieldReference

C, S = (np.tril(M) for M in random_field(np.random.default_rng(2026), 6, 5, size=7, scale=1e-3)[:2])
POINTS = [np.array([0.62, -0.85, 0.58]), np.array([-1.4, 0.3, -0.2]), np.array([0.1, 0.05, -1.9])]
MULTIPLIERS = np.array([0.3, -1.1, 0.8])


@pytest.fixture(scope="module")
def reference():
    return FieldReference(C, S, 6, 5)


def test_result_is_assets_vector_function():
    f = native.acceleration_function(C, S, 6, 5)
    assert isinstance(f, vf.VectorFunction)
    assert (f.IRows(), f.ORows()) == (3, 3)
    assert native.asset_version == "0.5.1"


@pytest.mark.parametrize("point", POINTS)
def test_values_and_derivatives_against_the_reference(reference, point):
    f = native.acceleration_function(C, S, 6, 5)
    np.testing.assert_allclose(f.compute(point), reference.acceleration(point), rtol=1e-11, atol=1e-14)
    np.testing.assert_allclose(f.jacobian(point), reference.jacobian(point), rtol=1e-10, atol=1e-13)
    np.testing.assert_allclose(f.adjointhessian(point, MULTIPLIERS), reference.adjoint_hessian(point, MULTIPLIERS),
                               rtol=1e-9, atol=1e-12)


def test_assets_algebra_composes_with_it(reference):
    # g(x) = 2 f(x / 3) - x / |x|³: ASSET differentiates the composition through the module's Jacobian.
    f = native.acceleration_function(C, S, 6, 5)
    x = vf.Arguments(3)
    g = f.eval(x * (1.0 / 3.0)) * 2.0 + x.normalized_power3() * (-1.0)
    point = 3.0 * POINTS[0]
    r = np.linalg.norm(point)
    expected = 2.0 * reference.acceleration(point / 3.0) - point / r**3
    expected_jacobian = (2.0 / 3.0) * reference.jacobian(point / 3.0) - (np.eye(3) - 3 * np.outer(point, point) / r**2) / r**3
    np.testing.assert_allclose(g.compute(point), expected, rtol=1e-11)
    np.testing.assert_allclose(g.jacobian(point), expected_jacobian, rtol=1e-10, atol=1e-14)
