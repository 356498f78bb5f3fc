"""The field of a turning body in inertial axes: values against a NumPy
reference of Rᵀ f(R x), derivatives by position and time against finite
differences, the zonal field's indifference to the spin, and a phase whose
dynamics take time as an input.

Frames: x is inertial; R(t) takes it to the body's axes, where the model's
coefficients are given; the reference rotation matrices come from SPICE
(eul2m, pxform), not from the companion."""

import math

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()

import asset_asrl.OptimalControl as oc
import asset_asrl.VectorFunctions as vf
import spiceypy

from helpers import egm96
import velmaris_harmonics as vh
from helpers.phase_through_arc import assert_on_integrated_arc, solve_phase_through_arc

EARTH_RATE = 7.292115e-5
# Inertial positions (m) about 1.05 to 1.5 Earth radii, and times (s) from the epoch.
POINTS = [np.array([6.1e6, -3.2e6, 2.4e6, 0.0]), np.array([-2.0e6, 4.4e6, 5.1e6, 1234.5]),
          np.array([1.0e5, 2.0e5, 9.5e6, -86400.0]), np.array([7.9e6, 1.1e6, -4.0e5, 5.0e5])]
MULTIPLIERS = np.array([0.7, -1.3, 0.4])


@pytest.fixture
def zonal_model(egm96_model):
    C = np.array(egm96_model.C)
    C[:, 1:] = 0.0
    return vh.GravityModel(egm96_model.name, egm96_model.gm, egm96_model.reference_radius,
                           egm96_model.max_degree, egm96_model.max_order, C, np.zeros_like(C))


def uniform_reference_matrix(rate, angle, ra, dec):
    return lambda t: np.array(spiceypy.eul2m(angle + rate * t, math.pi / 2 - dec, math.pi / 2 + ra, 3, 1, 3))


def rotations(epoch):
    """(rotation, its reference matrix of t) for each kind of model."""
    uniform = (EARTH_RATE, 0.3, 0.2, 1.3)
    return {
        "uniform": (vh.UniformRotation(*uniform), uniform_reference_matrix(*uniform)),
        "retrograde": (vh.UniformRotation(-2e-4, 1.0, 2.0, -0.4),
                       uniform_reference_matrix(-2e-4, 1.0, 2.0, -0.4)),
        "spice": (vh.UniformRotation.from_spice("ITRF93", "J2000", epoch),
                  lambda t: np.array(spiceypy.pxform("J2000", "ITRF93", epoch)) if t == 0 else None),
        "moon": (vh.IAURotation.moon(epoch),
                 lambda t: np.array(spiceypy.pxform("J2000", "IAU_MOON", epoch + t))),
    }


def reference_acceleration(model, matrix, point):
    """Rᵀ f(R x) with f the body-fixed function, in NumPy."""
    body = vh.perturbing_acceleration(model)
    R = matrix(point[3])
    return R.T @ body.compute(R @ point[:3])


@pytest.mark.parametrize("kind", ["uniform", "retrograde", "spice", "moon"])
def test_values_are_the_rotated_field(egm96_model, epoch, kind):
    rotation, matrix = rotations(epoch)[kind]
    g = vh.inertial_acceleration(egm96_model, rotation)
    assert (g.IRows(), g.ORows()) == (4, 3)
    for point in POINTS:
        if matrix(point[3]) is None:
            continue  # SPICE's frame and the uniform rotation agree only at the epoch
        expected = reference_acceleration(egm96_model, matrix, point)
        # SPICE's own rounding of the Moon's angles is 3e-13 (see the rotation tests).
        tolerance = 3e-12 if kind == "moon" else 1e-13
        np.testing.assert_allclose(g.compute(point), expected, rtol=0,
                                   atol=tolerance * np.abs(expected).max())


def central_differences(function, point, steps):
    columns = []
    for j, step in enumerate(steps):
        dx = np.zeros(4)
        dx[j] = step
        columns.append((function(point + dx) - function(point - dx)) / (2 * step))
    return np.column_stack(columns)


@pytest.mark.parametrize("kind", ["uniform", "moon"])
def test_jacobian_by_position_and_time_and_adjoint_hessian(egm96_model, epoch, kind):
    rotation, _ = rotations(epoch)[kind]
    g = vh.inertial_acceleration(egm96_model, rotation)
    steps = [20.0, 20.0, 20.0, 2.0]  # m, m, m, s
    multipliers = MULTIPLIERS
    for point in POINTS:
        J = g.jacobian(point)
        expected = central_differences(g.compute, point, steps)
        np.testing.assert_allclose(J, expected, rtol=0, atol=1e-7 * np.abs(expected).max())
        assert np.abs(J[:, 3]).max() > 0  # the field turns with the body
        value, jacobian, gradient, hessian = g.computeall(point, multipliers)
        np.testing.assert_array_equal(value, g.compute(point))
        # ASSET sums the chain rule in its own order: a rounding bound per input.
        bound = 1e-12 * np.abs(jacobian).T @ np.abs(multipliers)
        assert np.all(np.abs(gradient - jacobian.T @ multipliers) <= bound)
        expected = central_differences(lambda y: g.adjointgradient(y, multipliers), point, steps)
        np.testing.assert_allclose(hessian, expected, rtol=0, atol=1e-6 * np.abs(expected).max())
        np.testing.assert_allclose(hessian, hessian.T, rtol=0, atol=1e-14 * np.abs(hessian).max())


def test_zonal_field_about_the_spin_pole_ignores_the_spin(zonal_model):
    unrotated = vh.perturbing_acceleration(zonal_model)
    g = vh.inertial_acceleration(zonal_model, vh.UniformRotation(EARTH_RATE, 0.8))
    for point in POINTS:
        expected = unrotated.compute(point[:3])
        np.testing.assert_allclose(g.compute(point), expected, rtol=0, atol=1e-15 * np.abs(expected).max())
        assert np.abs(g.jacobian(point)[:, 3]).max() < 1e-16 * np.abs(expected).max()


def test_units_and_the_central_term(egm96_model):
    rotation = vh.UniformRotation(EARTH_RATE, 0.1)
    si = vh.inertial_acceleration(egm96_model, rotation)
    km_min = vh.inertial_acceleration(egm96_model, rotation, length_unit=1000.0, time_unit=60.0)
    with_central = vh.inertial_acceleration(egm96_model, rotation, central=True)
    for point in POINTS:
        scaled = np.append(point[:3] / 1000.0, point[3] / 60.0)
        np.testing.assert_allclose(km_min.compute(scaled), si.compute(point) * 3.6, rtol=1e-14)
        central = -egm96.GM * point[:3] / np.linalg.norm(point[:3]) ** 3
        np.testing.assert_allclose(with_central.compute(point), central + si.compute(point), rtol=1e-14)


def test_truncation_is_that_of_the_body_fixed_function(egm96_model):
    rotation = vh.UniformRotation(EARTH_RATE)
    g = vh.inertial_acceleration(egm96_model, rotation, degree=3, order=1)
    point = POINTS[1]
    R = rotation.matrix(point[3])
    expected = R.T @ vh.perturbing_acceleration(egm96_model, degree=3, order=1).compute(R @ point[:3])
    np.testing.assert_allclose(g.compute(point), expected, rtol=0, atol=1e-13 * np.abs(expected).max())
    with pytest.raises(ValueError, match="degree 5 is outside 2 ... 4"):
        vh.inertial_acceleration(egm96_model, rotation, degree=5)


def test_phase_with_time_in_the_dynamics_agrees_with_the_integrator(egm96_model):
    """Canonical units: Earth radius, sqrt(R³/GM); the perturbation scaled up a
    hundredfold so that the spin moves the arc well beyond the tolerance."""
    radius, gm = egm96.REFERENCE_RADIUS, egm96.GM
    time_unit = math.sqrt(radius**3 / gm)
    strong = vh.GravityModel("strong", gm, radius, egm96_model.max_degree, egm96_model.max_order,
                             100 * np.array(egm96_model.C), 100 * np.array(egm96_model.S))
    spinning = vh.inertial_acceleration(strong, vh.UniformRotation(EARTH_RATE, 0.4),
                                        length_unit=radius, time_unit=time_unit)
    frozen = vh.inertial_acceleration(strong, vh.UniformRotation(0.0, 0.4),
                                      length_unit=radius, time_unit=time_unit)

    def ode(gravity):
        X = oc.ODEArguments(6, 0)
        r, v, t = X.head3(), X.segment3(3), X[6]
        return oc.ode_x.ode(vf.stack([v, -r.normalized_power3() + gravity.eval(vf.stack([r, t]))]), 6)

    start = np.array([1.05, 0.1, 0.2, -0.1, 0.97, 0.25, 0.0])
    final_time = 2.5
    dynamics = ode(spinning)
    integrator = dynamics.integrator(0.01)
    target = integrator.integrate(start, final_time)
    frozen_target = ode(frozen).integrator(0.01).integrate(start, final_time)
    assert np.abs(target[:3] - frozen_target[:3]).max() > 1e-6  # the spin matters

    guess = ode(vf.Arguments(4).head3() * 0.0).integrator(0.01).integrate_dense(start, final_time, 200)
    trajectory = solve_phase_through_arc(dynamics, guess, start, target)
    assert_on_integrated_arc(trajectory, integrator, start, target, 1e-10)
