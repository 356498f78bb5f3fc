"""Which results keep their bits on another x86-64-v3 processor, and which do not.

Evaluates a degree-12 field (random coefficients) at 64 points here, and again
under QEMU's user-mode emulation of a Haswell (AVX2 and FMA, no AVX-512), with
the same installed wheel, NumPy and C library, then compares the bits. The
points reach the field by four routes:

- ``exact inputs``: coordinates made by integer arithmetic and one division,
  which IEEE 754 rounds the same everywhere; the field's own bits;
- ``math.sin/cos``: coordinates from spherical angles through the C library's
  sin and cos, one point at a time;
- ``numpy sin/cos``: the same angles through NumPy's ``np.sin``/``np.cos`` on
  arrays, whose loops NumPy chooses at run time by processor (its AVX-512
  loops where the processor has them);
- ``numpy power``: the exact points scaled by ``np.power(s, 1/3)``, a cube
  root through another of NumPy's dispatched loops (as are ``np.exp``,
  ``np.log`` and ``np.arctan2``);
- ``UniformRotation``: the field turned by ``vh.UniformRotation`` and
  evaluated by ``inertial_acceleration``, whose matrix comes from NumPy's
  sin/cos and ASSET's own.

For each route it prints how many of the 64 points give other bits under
emulation, and the largest relative difference. A second table asks the same
of the functions themselves, over 10,000 arguments: the C library's (through
``math``) and NumPy's, on the emulated Haswell and on an emulated Nehalem (no
AVX, no FMA: a processor the wheel does not run on, where glibc picks other
variants of its functions).

    .venv-docs/bin/python docs/scripts/bits_across_processors.py [--quick]

``--quick`` evaluates here only and compares this processor's widest
registers with the AVX2 path (VELMARIS_HARMONICS_FORCE_AVX2=1), which needs
no emulator. Prints a Markdown table.
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np

DEGREE, POINTS = 12, 64
EMULATED = "Haswell-noTSX"
WITHOUT_FMA = "Nehalem"
FUNCTIONS = ("math.pow", "math.sin", "math.atan2", "math.exp", "np.power", "np.exp", "np.log", "np.arctan2",
             "np.sin", "np.cos")
ROUTES = ("exact inputs", "math.sin/cos", "numpy sin/cos", "numpy power", "UniformRotation")


def coefficients():
    """Kaula-sized coefficients as integer ratios: the same doubles on every processor."""
    rng = np.random.default_rng(12)
    C = rng.integers(-10**6, 10**6, size=(DEGREE + 1, DEGREE + 1)) / 1e6
    S = rng.integers(-10**6, 10**6, size=(DEGREE + 1, DEGREE + 1)) / 1e6
    n = np.arange(DEGREE + 1)[:, None]
    return C * 1e-5 / np.maximum(n, 1) ** 2, S * 1e-5 / np.maximum(n, 1) ** 2


def angles():
    rng = np.random.default_rng(16)
    longitude = rng.integers(0, 10**6, size=POINTS) / 1e6 * 2 * math.pi
    latitude = (rng.integers(0, 10**6, size=POINTS) / 1e6 - 0.5) * math.pi
    radius = 1.05 + rng.integers(0, 10**6, size=POINTS) / 1e6
    return longitude, latitude, radius


def route_points(route):
    longitude, latitude, radius = angles()
    if route == "exact inputs":
        rng = np.random.default_rng(3)
        return rng.integers(-2 * 10**6, 2 * 10**6, size=(POINTS, 3)) / 1e6 + np.array([1.5, 0.0, 0.0])
    if route == "numpy power":
        scale = np.power(1.0 + np.arange(POINTS) / 7.0, 1.0 / 3.0)
        return route_points("exact inputs") * scale[:, None]
    if route == "math.sin/cos":
        return np.array([[r * math.cos(b) * math.cos(a), r * math.cos(b) * math.sin(a), r * math.sin(b)]
                         for a, b, r in zip(longitude, latitude, radius)])
    return np.stack([radius * np.cos(latitude) * np.cos(longitude),
                     radius * np.cos(latitude) * np.sin(longitude), radius * np.sin(latitude)], axis=1)


def evaluate():
    """{route: [hex of each point's acceleration]} in this environment."""
    import velmaris_harmonics as vh
    import velmaris_harmonics_native as native

    C, S = coefficients()
    field = native.acceleration_function(C, S, DEGREE, DEGREE)
    results = {}
    for route in ROUTES[:4]:
        results[route] = [field.compute(x).tobytes().hex() for x in route_points(route)]
    model = vh.GravityModel("bits", 1.0, 1.0, DEGREE, DEGREE, C, S)
    turning = vh.inertial_acceleration(model, vh.UniformRotation(0.7, angle_at_epoch=0.3))
    times = np.arange(POINTS) / 8.0
    results["UniformRotation"] = [turning.compute(np.append(x, t)).tobytes().hex()
                                  for x, t in zip(route_points("exact inputs"), times)]
    return results


def function_values():
    """{function: hex of its values} over 10,000 arguments."""
    rng = np.random.default_rng(10)
    x, y = rng.uniform(0.5, 40.0, 10_000), rng.uniform(-25.0, 3.0, 10_000)
    values = {
        "math.pow": [math.pow(a, b) for a, b in zip(x, y)], "math.sin": [math.sin(a) for a in x],
        "math.atan2": [math.atan2(a, b) for a, b in zip(x, y)], "math.exp": [math.exp(b) for b in y],
        "np.power": np.power(x, y), "np.exp": np.exp(y), "np.log": np.log(x), "np.arctan2": np.arctan2(x, y),
        "np.sin": np.sin(x), "np.cos": np.cos(x),
    }
    return {name: np.asarray(v, dtype=float).tobytes().hex() for name, v in values.items()}


def differing_values(here, there):
    return {name: int(np.sum(np.frombuffer(bytes.fromhex(here[name])) != np.frombuffer(bytes.fromhex(there[name]))))
            for name in FUNCTIONS}


def differences(here, there):
    """(points that differ, largest relative difference) per route."""
    table = {}
    for route in ROUTES:
        a = np.array([np.frombuffer(bytes.fromhex(h)) for h in here[route]])
        b = np.array([np.frombuffer(bytes.fromhex(h)) for h in there[route]])
        differ = int(np.sum(np.any(a != b, axis=1)))
        relative = float(np.max(np.linalg.norm(a - b, axis=1) / np.linalg.norm(a, axis=1)))
        table[route] = (differ, relative)
    return table


def run_elsewhere(prefix, environment, what="--write"):
    with tempfile.TemporaryDirectory() as folder:
        out = Path(folder) / "results.json"
        subprocess.run([*prefix, sys.executable, __file__, what, str(out)], check=True,
                       env={**os.environ, **environment}, stderr=subprocess.DEVNULL)
        return json.loads(out.read_text())


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--write", help=argparse.SUPPRESS)
    parser.add_argument("--write-functions", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.write:
        Path(args.write).write_text(json.dumps(evaluate()))
        return
    if args.write_functions:
        Path(args.write_functions).write_text(json.dumps(function_values()))
        return
    here = evaluate()
    if args.quick:
        label, there = "AVX2 path forced", run_elsewhere([], {"VELMARIS_HARMONICS_FORCE_AVX2": "1"})
    else:
        emulator = shutil.which("qemu-x86_64")
        if emulator is None:
            sys.exit("qemu-x86_64 is missing: scripts/install-deps.sh --tests installs it (qemu-user)")
        label, there = f"emulated {EMULATED}", run_elsewhere([emulator, "-cpu", EMULATED], {})
        functions = function_values()
        haswell, nehalem = (differing_values(functions, run_elsewhere([emulator, "-cpu", cpu], {}, "--write-functions"))
                            for cpu in (EMULATED, WITHOUT_FMA))
    print(f"| route to the field | points of {POINTS} with other bits ({label}) | largest relative difference |")
    print("|---|---:|---:|")
    for route, (differ, relative) in differences(here, there).items():
        print(f"| {route} | {differ} | {relative:.1e} |")
    if not args.quick:
        print(f"\n| function | of 10,000 values, other bits on {EMULATED} | on {WITHOUT_FMA} (no FMA) |")
        print("|---|---:|---:|")
        for name in FUNCTIONS:
            print(f"| `{name}` | {haswell[name]} | {nehalem[name]} |")


if __name__ == "__main__":
    main()
