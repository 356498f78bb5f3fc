"""ASSET's adaptive integrator on the exact and on fitted fields: steps taken, time, and where the orbit ends.

The fitted field is a piecewise polynomial: across a cell's face its value
and derivatives jump, within the tolerance. An adaptive integrator that
meets such a jump may shrink its steps to resolve it. This propagates
circular orbits at 300, 550 and 1500 km (inside the shell, 51.6°
inclination) for a day with the exact degree-150 field (EGM96's constants,
Kaula's rule above degree 4) and with its fits to 1e-12 and 1e-10, the field
turned with the Earth at its uniform rate so that the ground track crosses
many cells. ASSET's default integrator (DOPRI87, adaptive, absolute
tolerance 1e-12 of the reference radius, about 6 µm) in nondimensional
units. Steps are those accepted (the dense output's states less one); the
final position difference is from the exact field's orbit, in metres. The
exact degree-2 field's row shows how many steps the smooth field needs: the
rest is what the high degrees' roughness asks for.

Run on the real platform (part of make bench-fitted):
    .venv-asset/bin/python bench/fitted_integrator_study.py [--hours 24] [--degree 150]
"""

from __future__ import annotations

import argparse
import math
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
import asset_asrl.OptimalControl as oc  # noqa: E402
import asset_asrl.VectorFunctions as vf  # noqa: E402
from processor_name import processor_name  # noqa: E402
from fitted_builds import DEFAULT_CACHE, cached_build, model_and_shell  # noqa: E402
from fitted_functions import exact_function, fitted_function, has_fitted_function  # noqa: E402

ALTITUDES_KM = (300.0, 550.0, 1500.0)
TOLERANCES = (1e-12, 1e-10)
INCLINATION = math.radians(51.6)
EARTH_RATE = 7.292115e-5  # rad/s


class TurningFieldODE(oc.ODEBase):
    """Two-body gravity and a body-fixed field turned about z at ``rate`` (rad per time unit): state and time."""

    def __init__(self, field, rate):
        X = oc.ODEArguments(6, 0)
        r, v, t = X.head3(), X.segment3(3), X[6]
        c, s = vf.cos(rate * t), vf.sin(rate * t)
        body = vf.stack([c * r[0] + s * r[1], c * r[1] - s * r[0], r[2]])
        a = field.eval(body)
        inertial = vf.stack([c * a[0] - s * a[1], s * a[0] + c * a[1], a[2]])
        super().__init__(vf.stack([v, -r.normalized_power3() + inertial]), 6)


def circular_state(radius: float) -> np.ndarray:
    """Position, velocity and time 0 of a circular orbit of ``radius`` (reference radii) at INCLINATION."""
    speed = radius ** -0.5
    return np.array([radius, 0.0, 0.0, 0.0, speed * math.cos(INCLINATION), speed * math.sin(INCLINATION), 0.0])


def propagate(field, rate, start, duration):
    """(accepted steps, seconds, final state) of ASSET's default adaptive integrator."""
    integrator = TurningFieldODE(field, rate).integrator(0.01)
    begin = time.perf_counter()
    states = integrator.integrate_dense(start, duration)
    return len(states) - 1, time.perf_counter() - begin, np.asarray(states[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--degree", type=int, default=150)
    parser.add_argument("--hours", type=float, default=24.0)
    parser.add_argument("--altitudes", type=float, nargs="+", default=list(ALTITUDES_KM), help="km")
    parser.add_argument("--tolerances", type=float, nargs="+", default=list(TOLERANCES))
    parser.add_argument("--cache", type=Path, default=DEFAULT_CACHE, help="folder of built fields")
    args = parser.parse_args()
    if not has_fitted_function():
        sys.exit("this build of the extension has no fitted_acceleration_function")
    model, _, _ = model_and_shell("earth", args.degree)
    R = model.reference_radius
    time_unit = math.sqrt(R ** 3 / model.gm)
    records = [cached_build(args.cache, "earth", args.degree, tolerance) for tolerance in args.tolerances]
    failed = [record for record in records if record.failure]
    if failed:
        sys.exit("; ".join(record.failure for record in failed))
    fields = {f"exact {args.degree}": exact_function(records[0].path)}
    fields.update({f"fitted {record.tolerance:g}": fitted_function(record.path) for record in records})
    fields["exact 2"] = exact_function(records[0].path, degree=2)
    rate, duration = EARTH_RATE * time_unit, args.hours * 3600.0 / time_unit
    print(f"processor: {processor_name()}")
    print(f"{args.hours:g} h, circular, inclination {math.degrees(INCLINATION):.1f}°, DOPRI87, absolute "
          f"tolerance 1e-12 R, one thread\n")
    print("| altitude km | field | steps | steps / exact | seconds | final position difference m |")
    print("|--:|---|--:|--:|--:|--:|")
    for altitude in args.altitudes:
        start = circular_state((R + altitude * 1e3) / R)
        runs = {label: propagate(field, rate, start, duration) for label, field in fields.items()}
        steps0, _, end0 = next(iter(runs.values()))
        for label, (steps, seconds, end) in runs.items():
            difference = np.linalg.norm(end[:3] - end0[:3]) * R
            print(f"| {altitude:.0f} | {label} | {steps} | {steps / steps0:.3f} | {seconds:.2f} | {difference:.2e} |")


if __name__ == "__main__":
    main()
