"""What turning the field with the body costs inside ASSET.

Two measurements, each at degrees 20 and 70, with the field evaluated at the
position as it is (body-fixed dynamics) and turned with the Earth
(``inertial_acceleration``):
- one ``computeall`` of the demo's dynamics (state, time, thrust);
- the demo's low-thrust phase (LGL7, 60 segments, 2 threads) solved from the
  two-body guess.
The two variants alternate within each repetition and the table gives medians
and their ratio, so both columns come from the same minutes of the machine.

Run on the real platform:  .venv-asset/bin/python bench/rotation_bench.py
"""

import os
import platform
import statistics
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "demo"))
import asset_asrl.OptimalControl as oc  # noqa: E402
import asset_asrl.VectorFunctions as vf  # noqa: E402
import demo  # noqa: E402
import velmaris_harmonics as vh  # noqa: E402

REPETITIONS = 7
SEGMENTS = 60


def earth_like_model(degree, seed=20):
    """EGM2008's degrees 2-4 and random coefficients of Kaula's size above."""
    rng = np.random.default_rng(seed)
    C = np.zeros((degree + 1, degree + 1))
    S = np.zeros((degree + 1, degree + 1))
    for n in range(5, degree + 1):
        C[n, : n + 1] = rng.normal(scale=1e-5 / n**2, size=n + 1)
        S[n, 1 : n + 1] = rng.normal(scale=1e-5 / n**2, size=n)
    low = min(degree, 4)
    low_C, low_S = demo.earth_field(low)
    C[: low + 1, : low + 1], S[: low + 1, : low + 1] = low_C, low_S
    return vh.GravityModel(f"Earth-like {degree}", demo.GM_KM3_S2 * 1e9, demo.RADIUS_KM * 1e3,
                           degree, degree, C, S)


def dynamics(model, rotated):
    """The demo's thrust dynamics in canonical units, with the field at the
    position as given (as the demo did before it turned the Earth), or turned
    with the Earth."""
    XtU = oc.ODEArguments(6, 3)
    r, v, t = XtU.head3(), XtU.segment3(3), XtU[demo.TIME_INDEX]
    if rotated:
        spin = vh.UniformRotation(demo.EARTH_RATE, -np.pi / 2)
        gravity = vh.inertial_acceleration(model, spin, length_unit=demo.RADIUS_KM * 1e3,
                                           time_unit=demo.TIME_UNIT_S)
        field = gravity.eval(vf.stack([r, t]))
    else:
        field = vh.nondimensional_acceleration(model).eval(r)  # GM = R = 1
    return ThrustODE(vf.stack([v, -r.normalized_power3() + field + XtU.tail3()]))


class ThrustODE(oc.ODEBase):
    def __init__(self, dynamics):
        super().__init__(dynamics, 6, 3)


def time_computeall(ode, calls):
    f = ode.vf()
    x = np.concatenate([demo.departure_state(), [1e-4, -2e-4, 3e-4]])
    x[demo.TIME_INDEX] = 0.37
    multipliers = np.linspace(-1.0, 1.0, 6)
    begin = time.perf_counter()
    for _ in range(calls):
        f.computeall(x, multipliers)
    return (time.perf_counter() - begin) / calls


def time_phase(ode, start, arrival, guess):
    phase = demo.low_thrust_phase(ode, start, arrival, guess, SEGMENTS)
    begin = time.perf_counter()
    flag = phase.optimize()
    seconds = time.perf_counter() - begin
    if flag.name != "CONVERGED":
        raise RuntimeError(f"the phase did not converge: {flag.name}")
    return seconds


def main():
    start = demo.departure_state()
    guess = demo.two_body_guess(start, demo.DURATION)
    arrival = guess[-1]
    print(f"processor: {processor_name()}; Python {platform.python_version()}")
    rows = []
    for degree in (20, 70):
        model = earth_like_model(degree)
        odes = {rotated: dynamics(model, rotated) for rotated in (False, True)}
        calls = 4000 if degree == 20 else 500
        times = {(kind, rotated): [] for kind in ("computeall", "phase") for rotated in (False, True)}
        for repetition in range(REPETITIONS):
            order = (False, True) if repetition % 2 == 0 else (True, False)
            for rotated in order:
                times["computeall", rotated].append(time_computeall(odes[rotated], calls))
            for rotated in order:
                times["phase", rotated].append(time_phase(odes[rotated], start, arrival, guess))
        for kind, unit, scale in (("computeall", "us", 1e6), ("phase", "ms", 1e3)):
            plain = statistics.median(times[kind, False])
            turned = statistics.median(times[kind, True])
            rows.append((degree, kind, plain * scale, turned * scale, unit, turned / plain))
    print(f"\nmedians of {REPETITIONS} alternating repetitions")
    print("| degree | measurement | body-fixed field | turned with the Earth | ratio |")
    print("|---|---|---|---|---|")
    for degree, kind, plain, turned, unit, ratio in rows:
        label = "one computeall of the dynamics" if kind == "computeall" else f"low-thrust phase solve (LGL7, {SEGMENTS} segments, 2 threads)"
        print(f"| {degree} | {label} | {plain:.1f} {unit} | {turned:.1f} {unit} | {ratio:.2f} |")


def processor_name():
    fields = {}
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        key, _, value = line.partition(":")
        fields.setdefault(key.strip(), value.strip())
    wide = "AVX-512" if "avx512f" in fields.get("flags", "").split() else "AVX2"
    return (f"{fields.get('model name', platform.processor())}, family {fields.get('cpu family')} "
            f"model {fields.get('model')}, {wide}, {len(os.sched_getaffinity(0))} CPUs")


if __name__ == "__main__":
    main()
