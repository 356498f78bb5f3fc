"""Two-body gravity plus a perturbing acceleration as an ASSET ODE, and the
arc that the dynamics tests follow.

Frames: these tests exercise the field inside ASSET's dynamics, not a real
body. The state is in the field's own (body-fixed) axes with the body held
still, so the field sees the state's position as it is. Inertial dynamics of a
turning body use velmaris_harmonics.inertial_acceleration (companion tests)."""

import asset_asrl.OptimalControl as oc
import asset_asrl.VectorFunctions as vf
import numpy as np

START = np.array([1.05, 0.1, 0.2, -0.1, 0.97, 0.25, 0.0])  # position, velocity, time
FINAL_TIME = 2.5


def gravity_ode(perturbation):
    """State (position, velocity); `perturbation` maps ASSET's position
    expression to the added acceleration."""
    X = oc.ODEArguments(6, 0)
    r, v = X.head3(), X.segment3(3)
    return oc.ode_x.ode(vf.stack([v, -r.normalized_power3() + perturbation(r)]), 6)


def two_body_guess(nodes):
    """The unperturbed arc from START, as a phase's first guess."""
    integrator = gravity_ode(lambda r: 0.0 * r).integrator(0.01)
    return integrator.integrate_dense(START, FINAL_TIME, nodes)
