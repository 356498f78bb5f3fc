"""A phase that must find the initial velocity of an integrated arc: the
initial position and time and the final position and time fixed, solved
tightly by ASSET on two threads, and its nodes checked against the arc."""

import numpy as np

FIXED = [0, 1, 2, 6]  # position and time of ODE inputs (position, velocity, time)


def solve_phase_through_arc(ode, guess, start, target, segments=24):
    """The converged trajectory from ``start`` to ``target``'s position at its time."""
    import asset_asrl.Solvers as solvers

    phase = ode.phase("LGL7", guess, segments)
    phase.addBoundaryValue("Front", FIXED, start[FIXED])
    phase.addBoundaryValue("Back", FIXED, target[FIXED])
    phase.setThreads(2, 2)
    phase.optimizer.set_PrintLevel(3)
    phase.optimizer.set_tols(1e-12, 1e-12, 1e-12, 1e-12)
    assert phase.solve() == solvers.ConvergenceFlags.CONVERGED
    return np.array(phase.returnTraj())


def assert_on_integrated_arc(trajectory, integrator, start, target, tolerance):
    """Both ends where they must be, and nodes along the way on the arc through the first."""
    np.testing.assert_allclose(trajectory[0], start, rtol=0, atol=tolerance)
    np.testing.assert_allclose(trajectory[-1], target, rtol=0, atol=tolerance)
    for node in trajectory[1::17]:
        np.testing.assert_allclose(node, integrator.integrate(trajectory[0], node[6]), rtol=0, atol=tolerance)
