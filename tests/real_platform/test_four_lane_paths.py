"""The function's four-lane evaluations as ASSET drives them.

Watching the function's operations under a debugger showed which of ASSET's
calls reach the four-lane forms, and that those calls put four different
points in the four lanes:
- an integrator's integrate_stm evaluates the Jacobian four points at a time
  (four-lane Jacobian evaluation), whether or not vectorisation is enabled;
- a phase with vectorisation enabled evaluates its dynamics at four
  collocation points per call: values, Jacobians and adjoint derivatives
  (all three four-lane forms); with vectorisation disabled it uses only the
  single-point forms;
- SuperTest and SpeedTest run the four-lane adjoint evaluation on copies of
  one point.
ASSET returns no lane result directly, so each test compares a result that
is built from the lanes with the same result built another way: a lane
written to the wrong place or left unwritten would change it far beyond the
tolerances used here. (A build of the module that wrote one lane output at a
time into the next lane failed the first two tests, one output at a time.)
"""

import re

import numpy as np
import pytest

from helpers.degree_two_expression import degree_two_acceleration
from helpers.gravity_dynamics import FINAL_TIME, START, gravity_ode, two_body_guess

NUMBER = r"[-+]?[0-9.]+(?:e[-+]?[0-9]+)?"


@pytest.fixture(scope="module")
def degree_two_field():
    rng = np.random.default_rng(2)
    C, S = np.zeros((3, 3)), np.zeros((3, 3))
    C[2, :] = 0.03 * rng.normal(size=3)
    S[2, 1:] = 0.03 * rng.normal(size=2)
    return C, S, 2, 2


def ours_and_closed_form(native, field):
    C, S, _, _ = field
    f = native.acceleration_function(*field)
    return (gravity_ode(lambda r: f.eval(r)),
            gravity_ode(lambda r: degree_two_acceleration(C, S, r)))


def test_the_closed_form_expression_is_the_field(native, asset, degree_two_field, rng):
    f = native.acceleration_function(*degree_two_field)
    expression = degree_two_acceleration(*degree_two_field[:2], asset.VectorFunctions.Arguments(3))
    for x in rng.uniform(0.5, 2.0, size=(4, 3)) * rng.choice([-1, 1], size=(4, 3)):
        l = rng.normal(size=3)
        for ours, closed_form in zip(f.computeall(x, l), expression.computeall(x, l)):
            np.testing.assert_allclose(ours, closed_form, rtol=0,
                                       atol=1e-14 * np.abs(closed_form).max())


def test_state_transition_matrix_from_jacobian_lanes(native, degree_two_field):
    """The transition matrix is the product of the Jacobians ASSET evaluates in
    lanes; it must match the one ASSET builds from its own closed-form
    expression of the same field."""
    ours, closed_form = ours_and_closed_form(native, degree_two_field)
    state, transition = ours.integrator(0.01).integrate_stm(START, FINAL_TIME)
    expected_state, expected_transition = closed_form.integrator(0.01).integrate_stm(
        START, FINAL_TIME)
    scale = np.abs(expected_transition).max()
    np.testing.assert_allclose(state, expected_state, rtol=0, atol=1e-13)
    np.testing.assert_allclose(transition, expected_transition, rtol=0, atol=1e-13 * scale)


def reach_radius_phase(ode, vectorised):
    """From a fixed position, reach radius 1.3 at the final time with the
    initial velocity nearest the given one: optimize() needs values, Jacobians
    and adjoint Hessians of the dynamics."""
    import asset_asrl.VectorFunctions as vf

    phase = ode.phase("LGL5", two_body_guess(100), 32)
    phase.enable_vectorization(vectorised)
    phase.addBoundaryValue("Front", [0, 1, 2, 6], START[[0, 1, 2, 6]])
    phase.addBoundaryValue("Back", [6], [FINAL_TIME])
    phase.addEqualCon("Back", vf.Arguments(3).norm() - 1.3, [0, 1, 2])
    phase.addStateObjective("Front", (vf.Arguments(3) - START[3:6]).squared_norm(), [3, 4, 5])
    phase.setThreads(2, 2)
    phase.optimizer.set_PrintLevel(3)
    phase.optimizer.set_tols(1e-12, 1e-12, 1e-12, 1e-12)
    return phase


def optimized(phase):
    import asset_asrl.Solvers as solvers

    assert phase.optimize() == solvers.ConvergenceFlags.CONVERGED
    return np.array(phase.returnTraj()), phase.optimizer.LastIterNum


def test_vectorised_phase_matches_single_point_phase_and_closed_form(native, degree_two_field):
    """Lanes carry values (which fix the solution), Jacobians and adjoint
    Hessians (which fix the Newton steps, hence the iteration count)."""
    ours, closed_form = ours_and_closed_form(native, degree_two_field)
    lanes, lane_iterations = optimized(reach_radius_phase(ours, vectorised=True))
    single, single_iterations = optimized(reach_radius_phase(ours, vectorised=False))
    expected, _ = optimized(reach_radius_phase(closed_form, vectorised=True))
    assert np.abs(lanes[0, 3:6] - START[3:6]).max() > 1e-3  # the velocity did change
    np.testing.assert_allclose(lanes, single, rtol=0, atol=1e-12)
    np.testing.assert_allclose(lanes, expected, rtol=0, atol=1e-12)
    assert lane_iterations == single_iterations


@pytest.mark.parametrize("method", ["SuperTest", "SpeedTest"])
def test_asset_self_tests_fill_all_four_lanes_alike(function, capfd, method):
    """Both print one line of four figures, one per lane of their four-lane
    adjoint evaluations of copies of one point (besides timings): the four
    must be finite and equal, so no lane was skipped."""
    getattr(function, method)(np.array([0.9, -1.2, 0.7]), 16)
    printed = capfd.readouterr().out
    four_numbers = rf"{NUMBER}( {NUMBER}){{3}}"
    lane_lines = [line for line in printed.splitlines() if re.fullmatch(four_numbers, line)]
    assert len(lane_lines) == 1, printed
    lanes = [float(v) for v in lane_lines[0].split()]
    assert np.all(np.isfinite(lanes)) and len(set(lanes)) == 1, printed
    assert re.search(r"SuperScalar\s*:", printed), printed
