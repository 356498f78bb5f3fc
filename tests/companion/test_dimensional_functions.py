"""The model's ASSET functions against the extension, the independent reference and closed forms."""

import math

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()

from helpers import egm96
import velmaris_harmonics as vh
import velmaris_harmonics_native as native
from helpers.harmonic_reference import FieldReference

# Directions of the test points, and their distances in reference radii.
DIRECTIONS = np.array([[0.62, -0.85, 0.58], [-0.3, 0.2, -0.93], [0.99, 0.05, 0.01], [0.01, -0.02, 1.0]])
POINTS = [d / np.linalg.norm(d) * r for d, r in zip(DIRECTIONS, (1.05, 1.3, 1.01, 2.5))]
MULTIPLIERS = np.array([0.7, -1.3, 0.4])


@pytest.fixture
def reference(egm96_model):
    return FieldReference(np.array(egm96_model.C), np.array(egm96_model.S), 4, 4)


def scaled_reference(reference, x, gm, radius):
    """Acceleration, Jacobian and adjoint Hessian at x (m) from the nondimensional reference."""
    u = x / radius
    return (gm / radius**2 * reference.acceleration(u), gm / radius**3 * reference.jacobian(u),
            gm / radius**4 * reference.adjoint_hessian(u, MULTIPLIERS))


@pytest.mark.parametrize("point", POINTS)
def test_nondimensional_function_is_the_extensions(egm96_model, reference, point):
    f = vh.nondimensional_acceleration(egm96_model)
    direct = native.acceleration_function(np.array(egm96_model.C), np.array(egm96_model.S), 4, 4)
    np.testing.assert_array_equal(f.compute(point), direct.compute(point))
    np.testing.assert_allclose(f.compute(point), reference.acceleration(point), rtol=1e-12, atol=1e-18)


@pytest.mark.parametrize("point", POINTS)
def test_si_function_and_its_exact_derivatives_against_the_reference(egm96_model, reference, point):
    x = point * egm96.REFERENCE_RADIUS
    a, J, H = scaled_reference(reference, x, egm96.GM, egm96.REFERENCE_RADIUS)
    f = vh.perturbing_acceleration(egm96_model)
    g = vh.nondimensional_acceleration(egm96_model)
    scale = egm96.GM / egm96.REFERENCE_RADIUS**2
    np.testing.assert_allclose(f.compute(x), scale * g.compute(point), rtol=1e-14, atol=0)
    np.testing.assert_allclose(f.compute(x), a, rtol=1e-11, atol=1e-12 * np.abs(a).max())
    np.testing.assert_allclose(f.jacobian(x), J, rtol=1e-10, atol=1e-11 * np.abs(J).max())
    np.testing.assert_allclose(f.adjointhessian(x, MULTIPLIERS), H, rtol=1e-9, atol=1e-10 * np.abs(H).max())


def j2_acceleration(x, gm, radius, c20):
    """Closed-form gradient of (GM/r)(R/r)² C̄20 √5 P2(z/r)."""
    k = gm * radius**2 * math.sqrt(5) * c20
    r = np.linalg.norm(x)
    s = (x[2] / r) ** 2
    return 1.5 * k / r**5 * np.array([x[0] * (1 - 5 * s), x[1] * (1 - 5 * s), x[2] * (3 - 5 * s)])


def test_scaled_with_the_reference_radius_not_the_mean_radius(lunar_shadr):
    # Only the zonal term of degree 2 of the lunar-like table, in km and s.
    model = vh.load_shadr(lunar_shadr, max_degree=2)
    f = vh.perturbing_acceleration(model, length_unit=1000.0, order=0)
    gm_km = model.gm / 1e9
    x = np.array([1200.0, -900.0, 1100.0])  # km, about 50 km above the surface
    expected = j2_acceleration(x, gm_km, 1738.0, model.C[2, 0])
    np.testing.assert_allclose(f.compute(x), expected, rtol=1e-13)
    with_mean_radius = j2_acceleration(x, gm_km, 1737.4, model.C[2, 0])
    assert np.abs(f.compute(x) - with_mean_radius).max() > 1e-4 * np.abs(expected).max()


def test_units_of_length_and_time(egm96_model):
    x_m = np.array([4.1e6, -3.3e6, 4.4e6])
    metres_seconds = vh.perturbing_acceleration(egm96_model).compute(x_m)
    km_seconds = vh.perturbing_acceleration(egm96_model, length_unit=1000.0).compute(x_m / 1000.0)
    km_minutes = vh.perturbing_acceleration(egm96_model, length_unit=1000.0, time_unit=60.0).compute(x_m / 1000.0)
    np.testing.assert_allclose(km_seconds, metres_seconds / 1000.0, rtol=1e-14)
    np.testing.assert_allclose(km_minutes, metres_seconds / 1000.0 * 3600.0, rtol=1e-14)
    # Canonical units: GM = R = 1 gives the nondimensional field itself.
    canonical = vh.perturbing_acceleration(egm96_model, length_unit=egm96.REFERENCE_RADIUS,
                                           time_unit=math.sqrt(egm96.REFERENCE_RADIUS**3 / egm96.GM))
    u = x_m / egm96.REFERENCE_RADIUS
    np.testing.assert_allclose(canonical.compute(u), vh.nondimensional_acceleration(egm96_model).compute(u),
                               rtol=1e-14)


@pytest.mark.parametrize("point", POINTS[:2])
def test_central_true_adds_the_central_term(egm96_model, reference, point):
    x = point * egm96.REFERENCE_RADIUS / 1000.0  # km
    gm, radius = egm96.GM / 1e9, egm96.REFERENCE_RADIUS / 1000.0
    a, J, _ = scaled_reference(reference, x, gm, radius)
    r = np.linalg.norm(x)
    central = -gm * x / r**3
    central_jacobian = -gm / r**3 * (np.eye(3) - 3 * np.outer(x, x) / r**2)
    total = vh.perturbing_acceleration(egm96_model, length_unit=1000.0, central=True)
    np.testing.assert_allclose(total.compute(x), central + a, rtol=1e-13)
    np.testing.assert_allclose(total.jacobian(x), central_jacobian + J, rtol=1e-11,
                               atol=1e-12 * np.abs(central_jacobian).max())


@pytest.mark.parametrize("call, message", [
    (lambda m: vh.nondimensional_acceleration(m, degree=5), "degree 5 is outside 2 ... 4"),
    (lambda m: vh.nondimensional_acceleration(m, degree=3, order=4), "order 4 is outside 0 ... 3"),
    (lambda m: vh.perturbing_acceleration(m, length_unit=0.0), "length_unit must be finite and positive"),
    (lambda m: vh.perturbing_acceleration(m, time_unit=math.inf, central=True),
     "time_unit must be finite and positive"),
])
def test_truncation_and_units_are_checked(egm96_model, call, message):
    with pytest.raises(ValueError, match=message):
        call(egm96_model)


def test_truncation_keeps_lower_terms_only(egm96_model):
    x = POINTS[0]
    C, S = egm96.arrays()
    low = FieldReference(C, S, 3, 1)
    f = vh.nondimensional_acceleration(egm96_model, degree=3, order=1)
    np.testing.assert_allclose(f.compute(x), low.acceleration(x), rtol=1e-12)
