"""What each ASSET operation on the field costs, called from Python, and a phase solve by threads.

For a field of degree and order 8, 20 and 70 (EGM96's degrees 2-4, random
coefficients of Kaula's size above): the median time of one call of
``compute``, ``jacobian``, ``adjointgradient``, ``adjointhessian`` and
``computeall`` on the nondimensional function, each over many calls at
changing points. Then the low-thrust phase of examples/low_thrust_retargeting.py
at degree 20, solved on one and on two threads.

    .venv-docs/bin/python docs/scripts/operation_costs.py [--quick]

The operations are timed interleaved, in a new random order for each of 31
repetitions, and the medians are shown with their ratios to ``compute``;
the last line names the processor and the load. Prints Markdown tables.
Times from Python include the call's own overhead
(about a microsecond); ``make bench`` times the same operations in C++.
"""

import argparse
import statistics
import sys
import time
from importlib.resources import files
from pathlib import Path

import numpy as np

import velmaris_harmonics as vh

sys.path.insert(0, str(Path(__file__).resolve().parent))
from units_and_tolerances import earth_model  # noqa: E402

OPERATIONS = ("compute", "jacobian", "adjointgradient", "adjointhessian", "computeall")


def per_call(function, operation, points, multipliers):
    """Seconds per call of one operation, over the points once."""
    call = getattr(function, operation)
    two = operation in ("adjointgradient", "adjointhessian", "computeall")
    begin = time.perf_counter()
    for x in points:
        call(x, multipliers) if two else call(x)
    return (time.perf_counter() - begin) / len(points)


def interleaved_medians(function, points, multipliers, repetitions, rng):
    """{operation: median seconds per call}, the operations taken in a new random order each repetition.

    Interleaving spreads a slow spell of a shared machine over every operation
    instead of letting it fall on one, so their ratios hold even where the
    absolute times do not.
    """
    samples = {name: [] for name in OPERATIONS}
    for _ in range(repetitions):
        for name in rng.permutation(OPERATIONS):
            samples[name].append(per_call(function, name, points, multipliers))
    return {name: statistics.median(values) for name, values in samples.items()}


def processor():
    """The processor's model name and the machine's load, as /proc gives them."""
    cpuinfo = Path("/proc/cpuinfo").read_text()
    fields = dict(line.split(":", 1) for line in cpuinfo.split("\n\n")[0].splitlines() if ":" in line)
    fields = {key.strip(): value.strip() for key, value in fields.items()}
    name = f"{fields['model name']} (family {fields['cpu family']}, model {fields['model']})"
    cores = sum(line.startswith("processor") for line in cpuinfo.splitlines())
    load = Path("/proc/loadavg").read_text().split()[0]
    avx512 = " avx512f" in cpuinfo
    return f"{name}, {cores} cores, AVX-512 {'yes' if avx512 else 'no'}, load average {load}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="few calls, one degree, no phase")
    args = parser.parse_args()
    rng = np.random.default_rng(1)
    directions = rng.normal(size=(200, 3))
    points = directions / np.linalg.norm(directions, axis=1)[:, None] * 1.1
    multipliers = np.array([0.3, -1.2, 0.8])
    degrees = (8,) if args.quick else (8, 20, 70)
    repetitions = 1 if args.quick else 31

    medians = {degree: interleaved_medians(vh.nondimensional_acceleration(earth_model(degree)), points,
                                           multipliers, repetitions, rng) for degree in degrees}
    print("| degree | " + " | ".join(f"`{name}`" for name in OPERATIONS) + " |")
    print("|---:|" + "---:|" * len(OPERATIONS))
    for degree, times in medians.items():
        print(f"| {degree} | " + " | ".join(f"{times[name] * 1e6:.1f} µs" for name in OPERATIONS) + " |")
    print("\nThe same, as multiples of `compute` at the same degree:\n")
    print("| degree | " + " | ".join(f"`{name}`" for name in OPERATIONS) + " |")
    print("|---:|" + "---:|" * len(OPERATIONS))
    for degree, times in medians.items():
        print(f"| {degree} | " + " | ".join(f"{times[name] / times['compute']:.2f}" for name in OPERATIONS) + " |")
    print(f"\nProcessor: {processor()}")
    if args.quick:
        return

    sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "examples"))
    print("\nexamples/low_thrust_retargeting.py's phase at degree 20, medians of 5 solves:")
    print(time_phases(earth_model(20)))


def time_phases(model):
    import math

    import asset_asrl.Astro as astro
    import asset_asrl.VectorFunctions as vf
    import low_thrust_retargeting as example

    R = model.reference_radius
    time_unit = math.sqrt(R**3 / model.gm)
    earth = vh.UniformRotation(example.EARTH_RATE, angle_at_epoch=-math.pi / 2)
    gravity = vh.inertial_acceleration(model, earth, length_unit=R, time_unit=time_unit)
    elements = [(R + 550e3) / R, 0.001, math.radians(51.6), math.radians(30.0), 0.0, 0.0]
    start = np.append(astro.classic_to_cartesian(elements, 1.0), 0.0)
    coast = example.dynamics(gravity).integrator(0.01).integrate_dense(start, 3 * 3600.0 / time_unit, 400)
    target = example.ahead(coast[-1], 50e3 / R)
    lines = []
    for threads in (1, 2):
        samples = []
        for _ in range(5):
            phase = example.dynamics(gravity, thrust=True).phase(
                "LGL7", [np.append(p, np.zeros(3)) for p in coast], 160)
            phase.addBoundaryValue("Front", range(7), start)
            phase.addBoundaryValue("Back", range(7), target)
            phase.addIntegralObjective(0.5 * vf.Arguments(3).squared_norm(), [7, 8, 9])
            phase.setThreads(threads, threads)
            phase.optimizer.QPThreads = threads
            phase.optimizer.set_PrintLevel(3)
            begin = time.perf_counter()
            phase.optimize()
            samples.append(time.perf_counter() - begin)
        lines.append(f"- {threads} thread{'s' if threads > 1 else ''}: {statistics.median(samples) * 1e3:.0f} ms")
    return "\n".join(lines)


if __name__ == "__main__":
    main()
