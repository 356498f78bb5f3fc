"""An optimal-control phase whose dynamics are two-body gravity plus the
field, solved by ASSET from a two-body guess with several threads.

The phase fixes the initial position and time and the final position and
time, the final position being where ASSET's integrator carries a chosen
initial state under the same dynamics. The initial velocity is free, so the
solver must find the chosen one.

Tolerances: ASSET's integrator agrees with itself to 3e-14 across step
sizes 0.1 to 0.001 and tolerances 1e-12 to 1e-15; the LGL7 transcription with
24 segments agrees with the integrator to 5e-13 at every node of this arc;
the solver stops at defects of 1e-12. The bound below, 1e-10 on every state
component (each of size about 1), leaves a margin of two hundred over all of
these together, while a missing or wrong field would be off by the 6e-2 that
separates two-body motion from the perturbed one.
"""

import numpy as np
import pytest

from helpers.fields import random_field
from helpers.gravity_dynamics import FINAL_TIME, START, gravity_ode, two_body_guess
from helpers.phase_through_arc import assert_on_integrated_arc, solve_phase_through_arc

TOLERANCE = 1e-10


@pytest.fixture(scope="module")
def perturbing_field():
    C, S, degree, order = random_field(np.random.default_rng(11), 6, 6)
    return 2e-3 * C, 2e-3 * S, degree, order


def test_phase_finds_the_initial_velocity_of_the_integrated_arc(native, perturbing_field):
    f = native.acceleration_function(*perturbing_field)
    ode = gravity_ode(lambda r: f.eval(r))
    integrator = ode.integrator(0.01)
    target = integrator.integrate(START, FINAL_TIME)

    guess = two_body_guess(200)
    assert np.abs(guess[-1][:3] - target[:3]).max() > 1e-2  # the field matters

    trajectory = solve_phase_through_arc(ode, guess, START, target)
    assert_on_integrated_arc(trajectory, integrator, START, target, TOLERANCE)
