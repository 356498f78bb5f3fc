"""Fitted fields against the exact series: memory, build time, speed per point and the cost of a phase solve.

For each Earth degree (EGM96's constants, Kaula's rule above degree 4,
tests/helpers/kaula_field.py; the shell 200 to 2000 km up) and tolerance,
and for the lunar case (Kaula 2.5e-4/n², lunar GM and radius, degree 150,
20 to 500 km, 1e-11), one row:

- memory: the arrays the field holds (coefficients, layout, the model's C and S);
- build: the fit's time on one thread (the builder's), its peak resident
  size, and the largest errors it found at its check points;
- accuracy: the largest value and Jacobian errors over their bounds at random
  points of the shell, neither fit nor check points, the file's polynomials
  (NumPy) against the extension's series (tests/helpers/fitted_errors.py);
- speed: the exact series of the same degree over the fitted field, per call
  of compute (value), jacobian (value and Jacobian) and adjointhessian, at
  random points of the shell, all functions of a case timed interleaved in
  one run on one thread (fitted_speed.py); the second table gives the times
  themselves, also along an orbit (points 20 s apart, 20 % of the way up the
  shell), and those of a call that does nothing, which is the part of each
  time that is Python's and ASSET's;
- phase (Earth): the low-thrust phase of fitted_phase.py solved with the
  fitted field over the same solve with the exact degree-2 field (medians of
  interleaved solves), the iterations of the fitted and of the exact
  degree-N solves, and the largest difference between their solutions
  (nondimensional state, time and controls).

"tightest" among the tolerances tries 1e-13, 1e-14, ... until the fit
raises, and reports the last that succeeded and what the next reached.
Fields are built once into the cache folder (fitted_builds.py).

Run on the real platform (make bench-fitted):
    .venv-asset/bin/python bench/fitted_bench.py [--degrees 150] [--tolerances 1e-12 tightest] [--no-lunar]
"""

from __future__ import annotations

import argparse
import math
import platform
import statistics
import sys
from pathlib import Path
from types import SimpleNamespace

import numpy as np

import asset_asrl.VectorFunctions as vf

sys.path[:0] = [str(Path(__file__).resolve().parent), str(Path(__file__).resolve().parents[1] / "tests")]
from fitted_builds import DEFAULT_CACHE, cached_build, model_and_shell  # noqa: E402
from fitted_functions import exact_function, fitted_function, has_fitted_function  # noqa: E402
from fitted_phase import SEGMENTS, LowThrustPhase  # noqa: E402
from helpers.fitted_errors import largest_errors  # noqa: E402
from processor_name import processor_name  # noqa: E402
from velmaris_harmonics._fitted.field_file import read_field_file  # noqa: E402
from velmaris_harmonics._fitted.fitted_layout import FittedLayout  # noqa: E402
from fitted_speed import OPERATIONS, interleaved_medians, orbit_points, shell_points  # noqa: E402

TIGHTEST = "tightest"
FIRST_TIGHT = 13  # 1e-13, then each tenfold tighter until the fit raises
LAST_TIGHT = 17
ORBIT_STEP = 20.0  # s between the points along an orbit
CALL_ALONE = "call alone"


def builds_for(cache, case, degree, tolerances, notes):
    """The successful build records of a case and degree, in the order of ``tolerances``; failures go to notes."""
    records = []
    for tolerance in tolerances:
        if tolerance != TIGHTEST:
            record = cached_build(cache, case, degree, float(tolerance))
            if record.failure:
                notes.append(f"{case} {degree}, {float(tolerance):g}: {record.failure}")
            else:
                records.append((f"{float(tolerance):g}", record))
            continue
        reached = None
        for exponent in range(FIRST_TIGHT, LAST_TIGHT + 1):
            record = cached_build(cache, case, degree, 10.0 ** -exponent)
            if record.failure:
                notes.append(f"{case} {degree}, tightest: 1e-{exponent} failed: {record.failure}")
                break
            reached = record
        if reached is not None:
            records.append((f"{reached.tolerance:g} (tightest)", reached))
    return records


def random_point_errors(record, model, r_min, r_max, count):
    """The field's largest value and Jacobian errors over their bounds at ``count`` random points of the shell."""
    opened = read_field_file(record.path, verify=False)
    arrays = opened.arrays  # mapped, not copied
    fit = SimpleNamespace(header=opened.header, layout=FittedLayout(
        arrays["layer_s"], arrays["layer_cells"], arrays["layer_first_cell"], arrays["coefficients"]))
    R = model.reference_radius
    return largest_errors(model, fit, r_min - R, r_max - R, count, seed=29)


def speed_ratios(exact, fitted_functions, points, repetitions):
    """{label: {operation: exact seconds / fitted seconds}} and the medians themselves."""
    functions = {"exact": exact, **fitted_functions, CALL_ALONE: vf.Arguments(3) * 1.0}
    medians = interleaved_medians(functions, points, repetitions, seed=5)
    ratios = {label: {operation: medians["exact", operation] / medians[label, operation]
                      for operation in OPERATIONS} for label in fitted_functions}
    return ratios, medians


def phase_measures(path, fitted, repetitions):
    """Per fitted label: (fitted / exact-2 time, fitted iterations, largest difference from the exact degree-N
    solution), and the exact degree-N solve's (time over exact-2, iterations)."""
    phase = LowThrustPhase()
    low = exact_function(path, degree=2)
    full = phase.solve(exact_function(path))
    times = {label: [] for label in ["exact 2", *fitted]}
    solves = {}
    for repetition in range(repetitions):
        labels = list(times) if repetition % 2 == 0 else list(times)[::-1]
        for label in labels:
            solve = phase.solve(low if label == "exact 2" else fitted[label])
            times[label].append(solve.seconds)
            solves[label] = solve
    base = statistics.median(times["exact 2"])
    rows = {label: (statistics.median(times[label]) / base, solves[label].iterations,
                    float(np.abs(solves[label].trajectory - full.trajectory).max())) for label in fitted}
    return rows, (full.seconds / base, full.iterations)


def case_rows(args, case, degree, tolerances, notes, details):
    records = builds_for(args.cache, case, degree, tolerances, notes)
    if not records:
        return []
    model, r_min, r_max = model_and_shell(case, degree)
    rows = {label: {"record": record,
                    "accuracy": random_point_errors(record, model, r_min, r_max, args.accuracy_points)}
            for label, record in records}
    if not has_fitted_function():
        notes.append("speed and phase not measured: this build of the extension has no fitted_acceleration_function")
        return [(case, degree, label, row) for label, row in rows.items()]
    path = records[0][1].path
    fitted = {label: fitted_function(record.path) for label, record in records}
    R = model.reference_radius
    exact = exact_function(path)
    ratios, medians = speed_ratios(exact, fitted, shell_points(r_min / R, r_max / R, args.points, seed=degree),
                                   args.repetitions)
    details.append((case, degree, "random in the shell", medians))
    radius = (r_min + 0.2 * (r_max - r_min)) / R
    step = ORBIT_STEP / math.sqrt(R ** 3 / model.gm) * radius ** -1.5
    _, medians = speed_ratios(exact, fitted, orbit_points(radius, args.points, step), args.repetitions)
    details.append((case, degree, f"along an orbit {(radius * R - R) / 1e3:.0f} km up", medians))
    for label in rows:
        rows[label]["speed"] = ratios[label]
    if case == "earth":
        phases, full = phase_measures(path, fitted, args.phase_repetitions)
        notes.append(f"earth {degree}: the exact degree-{degree} phase solve took {full[0]:.1f}× the exact "
                     f"degree-2 solve, in {full[1]} iterations")
        for label in rows:
            rows[label]["phase"] = phases[label] + (full[1],)
    return [(case, degree, label, row) for label, row in rows.items()]


def print_table(rows):
    print("| field | degree | tolerance | memory MB | build s | build peak MB | max error value / Jacobian "
          "| random points value / Jacobian of bound | value × | value+Jacobian × | +adjoint Hessian × | phase / exact deg 2 | iterations fitted / exact "
          "| solution difference |")
    print("|---|--:|---|--:|--:|--:|---|---|--:|--:|--:|--:|---|--:|")
    for case, degree, label, row in rows:
        record = row["record"]
        speed = row.get("speed")
        speeds = " | ".join(f"{speed[o]:.1f}" for o in OPERATIONS) if speed else "– | – | –"
        phase = row.get("phase")
        phases = (f"{phase[0]:.2f} | {phase[1]} / {phase[3]} | {phase[2]:.1e}" if phase else "– | – | –")
        print(f"| {case} | {degree} | {label} | {record.nbytes / 1e6:.1f} | {record.seconds:.1f} "
              f"| {record.peak_mb:.0f} | {record.value_error:.1e} / {record.jacobian_error:.1e} "
              f"| {row['accuracy'][0]:.2f} / {row['accuracy'][1]:.2f} | {speeds} "
              f"| {phases} |")


def print_details(details):
    print("\nTime per call from Python (medians), µs:")
    print("| field | degree | points | function | " + " | ".join(OPERATIONS) + " |")
    print("|---|--:|---|---|" + "--:|" * len(OPERATIONS))
    for case, degree, where, medians in details:
        for label in dict.fromkeys(label for label, _ in medians):
            print(f"| {case} | {degree} | {where} | {label} | "
                  + " | ".join(f"{medians[label, o] * 1e6:.1f}" for o in OPERATIONS) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--degrees", type=int, nargs="+", default=[70, 150, 360])
    parser.add_argument("--tolerances", nargs="+", default=["1e-10", "1e-12", TIGHTEST],
                        help=f"tolerances, or '{TIGHTEST}'")
    parser.add_argument("--lunar", action=argparse.BooleanOptionalAction, default=True,
                        help="the lunar case, degree 150, 1e-11")
    parser.add_argument("--earth", action=argparse.BooleanOptionalAction, default=True)
    parser.add_argument("--cache", type=Path, default=DEFAULT_CACHE, help="folder of built fields")
    parser.add_argument("--points", type=int, default=200, help="points per speed measurement")
    parser.add_argument("--repetitions", type=int, default=9, help="of the speed measurement")
    parser.add_argument("--phase-repetitions", type=int, default=9, help="solves of each field, interleaved")
    parser.add_argument("--accuracy-points", type=int, default=500, help="random points of the accuracy check")
    args = parser.parse_args()
    print(f"processor: {processor_name()}, load average {Path('/proc/loadavg').read_text().split()[0]}; "
          f"Python {platform.python_version()}")
    print(f"one thread; phase: LGL7, {SEGMENTS} segments, 550 km, from the two-body guess\n")
    rows, notes, details = [], [], []
    if args.earth:
        for degree in args.degrees:
            rows += case_rows(args, "earth", degree, args.tolerances, notes, details)
    if args.lunar:
        rows += case_rows(args, "moon", 150, ["1e-11"], notes, details)
    print_table(rows)
    print_details(details)
    if notes:
        print()
        for note in dict.fromkeys(notes):
            print(f"- {note}")


if __name__ == "__main__":
    main()
