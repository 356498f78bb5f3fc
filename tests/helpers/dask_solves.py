"""Solves that Dask workers run in the tests of map_cases; in a module of its own so that workers import it by name.

Canonical units: the model's reference radius and sqrt(R³/GM), so that
two-body gravity is -r/|r|³.
"""

import math
import os
import signal

import numpy as np

import asset_asrl.OptimalControl as oc
import asset_asrl.VectorFunctions as vf
import velmaris_harmonics as vh

EARTH_RATE = 7.292115e-5  # rad/s
CONTROLS = [7, 8, 9]  # ODE inputs: position 0-2, velocity 3-5, time 6, thrust acceleration 7-9


def canonical_units(model):
    return model.reference_radius, math.sqrt(model.reference_radius ** 3 / model.gm)


def earth_rotation():
    return vh.UniformRotation(EARTH_RATE, angle_at_epoch=-math.pi / 2)


class ThrustedGravity(oc.ODEBase):
    """Two-body gravity, the field (inertial position and time) and a thrust acceleration."""

    def __init__(self, gravity):
        XtU = oc.ODEArguments(6, 3)
        r, v, t = XtU.head3(), XtU.segment3(3), XtU[6]
        acceleration = -r.normalized_power3() + gravity.eval(vf.stack([r, t])) + XtU.tail3()
        super().__init__(vf.stack([v, acceleration]), 6, 3)


def circular_state(radius, inclination, phase=0.0):
    """Position, velocity and time 0 on a circular orbit, in canonical units."""
    speed = 1.0 / math.sqrt(radius)
    c, s = math.cos(phase), math.sin(phase)
    position = radius * np.array([c, s * math.cos(inclination), s * math.sin(inclination)])
    velocity = speed * np.array([-s, c * math.cos(inclination), c * math.sin(inclination)])
    return np.concatenate([position, velocity, [0.0]])


def retarget(gravity, case):
    """Minimum-energy low thrust from a circular orbit to a raised one in a fixed time: the trajectory.

    ``case`` is (duration, rise) in canonical units. One thread per phase, so
    that the sums run in the same order wherever it runs.
    """
    duration, rise = case
    start = circular_state(1.08, 0.9)
    two_body = oc.ODEBase(_two_body(), 6)
    target = two_body.integrator(0.01).integrate(circular_state(1.08 + rise, 0.9), duration)
    guess = two_body.integrator(0.01).integrate_dense(start, duration, 60)
    phase = ThrustedGravity(gravity).phase("LGL5", [np.concatenate([p, np.zeros(3)]) for p in guess], 16)
    phase.addBoundaryValue("Front", range(7), start)
    phase.addBoundaryValue("Back", range(7), target)
    phase.addIntegralObjective(0.5 * vf.Arguments(3).squared_norm(), CONTROLS)
    phase.setThreads(1, 1)
    phase.optimizer.QPThreads = 1
    phase.optimizer.set_PrintLevel(3)
    phase.optimize()
    return np.array(phase.returnTraj())


def _two_body():
    XtU = oc.ODEArguments(6, 0)
    return vf.stack([XtU.segment3(3), -XtU.head3().normalized_power3()])


def evaluate(gravity, point):
    """The gravity function's value and Jacobian at one input."""
    return gravity.compute(point), gravity.jacobian(point)


def retarget_unless_marked(gravity, case):
    """``retarget``, except that a case (duration, rise, "fail") raises."""
    if len(case) == 3:
        raise ValueError(f"no transfer for rise {case[1]}")
    return retarget(gravity, case)


def retarget_or_die_once(gravity, case):
    """``retarget``; a case (duration, rise, marker) kills its worker process the first time it runs.

    The marker file, created once, tells the rerun not to die again.
    """
    if len(case) == 3:
        try:
            os.close(os.open(case[2], os.O_CREAT | os.O_EXCL))
        except FileExistsError:
            pass
        else:
            os.kill(os.getpid(), signal.SIGKILL)
        case = case[:2]
    return retarget(gravity, case)


def process_and_threads(gravity, case):
    """(process id, solve_threads(), OMP_NUM_THREADS) where the case ran."""
    from velmaris_harmonics.dask import solve_threads

    return os.getpid(), solve_threads(), os.environ.get("OMP_NUM_THREADS")


class FixedTilt:
    """A rotation of the package's interface that is none of its classes: a constant R, here a tilt about x."""

    def __init__(self, angle):
        c, s = math.cos(angle), math.sin(angle)
        self.R = np.array([[1.0, 0.0, 0.0], [0.0, c, s], [0.0, -s, c]])

    def matrix(self, t):
        return self.R

    def matrix_expression(self, seconds):
        return (seconds * 0.0 + 1.0) * self.R.flatten(order="F")


class Unturnable:
    """A rotation that cannot give its matrix: no function can be built with it."""

    def matrix(self, t):
        raise RuntimeError("no rotation table on this machine")

    def matrix_expression(self, seconds):
        raise RuntimeError("no rotation table on this machine")


unpickled_rotations = 0  # CountingRotations this process has received


class CountingRotation(vh.UniformRotation):
    """Earth's rotation, counting the times a process unpickles it."""

    def __setstate__(self, state):
        global unpickled_rotations
        unpickled_rotations += 1
        self.__dict__.update(state)


def counts():
    """(functions built, CountingRotations received) by this process so far."""
    from velmaris_harmonics._studies import case_functions

    return case_functions.builds, unpickled_rotations
