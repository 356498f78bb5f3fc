"""Measure the degree up to which the field's results hold at the reference radius.

Analysis: for every degree N, order m and latitude φ (30° to 90°), the term
P̄Nm(sin φ) is computed with a rescaled column recursion (no underflow), and
its expected error is its size times the relative error of the double
sectoral seed P̄mm(φ) (zero below 2.5e-324, a few bits when subnormal). That
gives the worst (m, φ) of each degree. Measurement: the extension evaluates
single-coefficient fields C(N, m) = 1 around that worst place, against an
arbitrary-exponent decimal reference. Errors are in units of the term's RMS
over the sphere. Run in .venv-asset:  .venv-asset/bin/python scripts/measure_numerical_range.py
"""

import math
import sys
from pathlib import Path

import numpy as np

import velmaris_harmonics_native as native

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))  # the tests' helpers
from helpers.legendre_decimal import normalised_legendre  # noqa: E402

DEGREES = (1700, 1780, 1800, 1850, 1900, 1950, 2000, 2100, 2190)
LOG_SMALLEST = math.log10(4.9406564584124654e-324)


def worst_places(degrees, step=0.05):
    """{N: (log10 expected error, m, latitude)} from the rescaled recursion."""
    top = max(degrees)
    latitudes = np.radians(np.arange(30.0, 90.0, step))
    cos, sin = np.cos(latitudes)[:, None], np.sin(latitudes)[:, None]
    m = np.arange(top + 1)
    seed_factor = np.where(m > 1, np.sqrt((2 * m + 1) / np.maximum(2 * m, 1)), math.sqrt(3))
    log_seed = np.cumsum(np.where(m > 0, np.log10(seed_factor) + np.log10(cos), 0.0), axis=1)
    q, q_previous, log_scale = (np.zeros((latitudes.size, top + 1)) for _ in range(3))
    found = {}
    for n in range(top + 1):
        if n > 0:
            k = m[:n].astype(float)
            a = np.sqrt((4.0 * n * n - 1) / (n * n - k * k))
            b = np.where(k <= n - 2, np.sqrt(np.maximum((2 * n + 1) * ((n - 1) ** 2 - k * k), 0)
                                             / ((2 * n - 3) * (n * n - k * k))), 0.0)
            q[:, :n], q_previous[:, :n] = a * sin * q[:, :n] - b * q_previous[:, :n], q[:, :n].copy()
            big = np.abs(q[:, :n]) > 1e200
            q[:, :n][big] *= 1e-200
            q_previous[:, :n][big] *= 1e-200
            log_scale[:, :n][big] += 200
        q[:, n], q_previous[:, n] = 1.0, 0.0
        if n in degrees:
            with np.errstate(divide="ignore"):
                log_term = np.log10(np.abs(q[:, :n + 1])) + log_scale[:, :n + 1] + log_seed[:, :n + 1]
            seed = log_seed[:, :n + 1]
            log_relative = np.where(seed < LOG_SMALLEST - math.log10(2), 0.0, np.maximum(-15.95, LOG_SMALLEST - seed))
            error = log_term + log_relative
            i, j = np.unravel_index(np.nanargmax(error), error.shape)
            found[n] = (float(error[i, j]), int(j), round(math.degrees(latitudes[i]), 2))
    return found


def measured_error(degree, order, latitude):
    C = np.zeros((degree + 1, degree + 1))
    C[degree, order] = 1.0
    f = native.acceleration_function(C, np.zeros_like(C), degree, order)
    phi = math.radians(latitude)
    unit = np.array([math.cos(phi), 0.0, math.sin(phi)])
    exact = -(degree + 1) * normalised_legendre(degree, order, latitude)
    return abs(f.compute(unit) @ unit - exact) / (degree + 1)


if __name__ == "__main__":
    print("degree  worst m  latitude  expected error  measured error")
    for degree, (log_error, order, latitude) in worst_places(DEGREES).items():
        measured = max(measured_error(degree, o, lat) for o in {max(order - 20, 0), order, min(order + 20, degree)}
                       for lat in {latitude - 0.5, latitude, min(latitude + 0.5, 89.99)})
        print(f"{degree:6d}  {order:7d}  {latitude:8.2f}  {10 ** log_error:14.1e}  {measured:14.1e}", flush=True)
