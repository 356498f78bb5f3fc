"""The demo-like low-thrust phase solved with a given field: time, iterations and the solution.

The phase of phase_degree_bench.py: the demo's orbit at 550 km, 2 hours,
LGL7 with 60 segments, minimum energy between fixed states, from the
two-body guess; here on one thread (function, KKT and factorisation), and
with the field at the position as given (body-fixed), the same for every
field, so that only the field's cost differs between solves.
"""

from __future__ import annotations

import sys
import time
from dataclasses import dataclass
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "demo"))
import asset_asrl.OptimalControl as oc  # noqa: E402
import asset_asrl.VectorFunctions as vf  # noqa: E402
import demo  # noqa: E402

SEGMENTS = 60


class FieldThrustODE(oc.ODEBase):
    """Two-body gravity, the field (a nondimensional vector function of position) and three thrust controls."""

    def __init__(self, field):
        XtU = oc.ODEArguments(6, 3)
        r, v = XtU.head3(), XtU.segment3(3)
        super().__init__(vf.stack([v, -r.normalized_power3() + field.eval(r) + XtU.tail3()]), 6, 3)


@dataclass(frozen=True)
class PhaseSolve:
    seconds: float
    iterations: int
    trajectory: np.ndarray  # (points, 10): state, time, controls


class LowThrustPhase:
    """The phase's boundary states and guess, made once and solved with one field after another."""

    def __init__(self):
        self.start = demo.departure_state()
        self.guess = demo.two_body_guess(self.start, demo.DURATION)

    def solve(self, field) -> PhaseSolve:
        phase = demo.low_thrust_phase(FieldThrustODE(field), self.start, self.guess[-1], self.guess, SEGMENTS)
        phase.setThreads(1, 1)
        phase.optimizer.QPThreads = 1
        begin = time.perf_counter()
        flag = phase.optimize()
        seconds = time.perf_counter() - begin
        if flag.name != "CONVERGED":
            raise RuntimeError(f"the phase did not converge: {flag.name}")
        return PhaseSolve(seconds, phase.optimizer.LastIterNum, np.array(phase.returnTraj()))
