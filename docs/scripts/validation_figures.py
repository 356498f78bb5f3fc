"""The field against an independent high-precision oracle, and the properties every field must have.

The oracle sums the potential U = Σ r^-(n+1) P̄nm(sin φ) (Cnm cos mλ + Snm sin mλ),
n ≥ 2, in 40-digit arithmetic (mpmath), with each associated Legendre function
taken as the m-th derivative of the Legendre polynomial's exact rational
coefficients, and differentiates U numerically at that precision: no
recursion, and nothing in common with the compiled field but the definition.
For random fields of Kaula's size at random points between 1 and 3 radii:
the worst relative error of the acceleration and of the Jacobian. Then, for
degree 70, the worst of Laplace's equation (the Jacobian's trace against its
size), the Jacobian's asymmetry, and the adjoint gradient against Jᵀλ.

    .venv-docs/bin/python docs/scripts/validation_figures.py [--quick] [--plot PNG]

Prints a Markdown table; --plot also draws every point's errors.
"""

import argparse
import math
from fractions import Fraction

import mpmath
import numpy as np

import velmaris_harmonics_native as harmonics

mpmath.mp.dps = 40


def legendre_coefficients(n):
    """Exact coefficients of P_n(x), lowest power first."""
    coefficients = [Fraction(0)] * (n + 1)
    for k in range(n // 2 + 1):
        coefficients[n - 2 * k] = Fraction((-1) ** k * math.comb(n, k) * math.comb(2 * n - 2 * k, n), 2**n)
    return coefficients


def normalised_legendre(n, m, x):
    """P̄nm(x) = N (1 − x²)^(m/2) dᵐP_n/dxᵐ, geodetic normalisation, no Condon–Shortley phase."""
    derivative = legendre_coefficients(n)
    for _ in range(m):
        derivative = [k * c for k, c in enumerate(derivative)][1:]
    value = sum(mpmath.mpf(c.numerator) / c.denominator * x**k for k, c in enumerate(derivative))
    norm = mpmath.sqrt(mpmath.mpf((1 if m == 0 else 2) * (2 * n + 1)) * math.factorial(n - m) / math.factorial(n + m))
    return norm * (1 - x * x) ** (mpmath.mpf(m) / 2) * value


def potential(C, S, degree, x, y, z):
    r = mpmath.sqrt(x * x + y * y + z * z)
    sin_latitude, longitude = z / r, mpmath.atan2(y, x)
    total = mpmath.mpf(0)
    for n in range(2, degree + 1):
        for m in range(n + 1):
            term = mpmath.mpf(C[n, m]) * mpmath.cos(m * longitude) + mpmath.mpf(S[n, m]) * mpmath.sin(m * longitude)
            total += term * normalised_legendre(n, m, sin_latitude) / r ** (n + 1)
    return total


def oracle(C, S, degree, point):
    """Acceleration ∇U and Jacobian ∇∇U at the point, to about 25 digits."""
    u = lambda x, y, z: potential(C, S, degree, x, y, z)  # noqa: E731
    p = [mpmath.mpf(v) for v in point]
    unit = np.eye(3, dtype=int)
    gradient = np.array([float(mpmath.diff(u, p, tuple(unit[i]))) for i in range(3)])
    hessian = np.array([[float(mpmath.diff(u, p, tuple(unit[i] + unit[j]))) for j in range(3)] for i in range(3)])
    return gradient, hessian


def kaula_field(rng, degree):
    C = np.zeros((degree + 1, degree + 1))
    S = np.zeros((degree + 1, degree + 1))
    for n in range(2, degree + 1):
        C[n, : n + 1] = rng.normal(scale=1e-5 / n**2, size=n + 1)
        S[n, 1 : n + 1] = rng.normal(scale=1e-5 / n**2, size=n)
    C[2, 0] = -4.84e-4
    return C, S


def random_points(rng, count):
    directions = rng.normal(size=(count, 3))
    return directions / np.linalg.norm(directions, axis=1)[:, None] * rng.uniform(1.0, 3.0, size=(count, 1))


def relative(a, b):
    return float(np.linalg.norm(a - b) / np.linalg.norm(b))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="one small field, two points")
    parser.add_argument("--plot", help="PNG file for every point's errors")
    args = parser.parse_args()
    errors = {}  # label: every point's relative error
    rng = np.random.default_rng(2026)
    degrees, count = ((4,), 2) if args.quick else ((4, 8, 12), 10)

    print("| check | fields and points | worst relative error |")
    print("|---|---|---:|")
    for degree in degrees:
        C, S = kaula_field(rng, degree)
        f = harmonics.acceleration_function(C, S, degree, degree)
        of_a = errors.setdefault(f"acceleration, degree {degree}", [])
        of_j = errors.setdefault(f"Jacobian, degree {degree}", [])
        for point in random_points(rng, count):
            a, J = oracle(C, S, degree, point)
            of_a.append(relative(f.compute(point), a))
            of_j.append(relative(f.jacobian(point), J))
        worst_a, worst_j = max(of_a), max(of_j)
        print(f"| acceleration against the 40-digit oracle | degree {degree}, {count} points | {worst_a:.1e} |")
        print(f"| Jacobian against the 40-digit oracle | degree {degree}, {count} points | {worst_j:.1e} |")

    degree = 12 if args.quick else 70
    C, S = kaula_field(rng, degree)
    f = harmonics.acceleration_function(C, S, degree, degree)
    traces = errors.setdefault(f"trace of the Jacobian, degree {degree}", [])
    asymmetry = adjoint = 0.0
    points = random_points(rng, 20 if args.quick else 1000)
    for point in points:
        multipliers = rng.normal(size=3)
        _, J, gradient, _ = f.computeall(point, multipliers)
        traces.append(abs(np.trace(J)) / np.linalg.norm(J))
        asymmetry = max(asymmetry, np.linalg.norm(J - J.T) / np.linalg.norm(J))
        adjoint = max(adjoint, relative(gradient, J.T @ multipliers))
    laplace = max(traces)
    where = f"degree {degree}, {len(points)} points"
    print(f"| Laplace's equation: trace of the Jacobian | {where} | {laplace:.1e} |")
    print(f"| symmetry of the Jacobian | {where} | {asymmetry:.1e} |")
    print(f"| adjoint gradient against Jᵀλ | {where} | {adjoint:.1e} |")
    if args.plot:
        plot(errors, args.plot)


def plot(errors, path):
    """Each point's error as a dot, one row per check, beside the double's rounding."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(figsize=(8, 0.45 * len(errors) + 1.2), layout="constrained")
    jitter = np.random.default_rng(0)
    for row, values in enumerate(errors.values()):
        shown = np.maximum(values, 1e-18)  # an exact zero drawn at the left edge
        axes.plot(shown, row + jitter.uniform(-0.2, 0.2, len(shown)), ".", alpha=0.5, markersize=4)
    axes.axvline(np.finfo(float).eps, color="k", linewidth=0.8, linestyle="--")
    axes.text(np.finfo(float).eps * 1.2, -0.55, "double's rounding, 2.2e-16", fontsize="small")
    axes.set_xscale("log")
    axes.set_xlim(1e-18, 1e-13)
    axes.set_yticks(range(len(errors)), list(errors))
    axes.set_ylim(len(errors) - 0.5, -0.8)
    axes.set_xlabel("relative error (the trace: against the Jacobian's size)")
    axes.set_title("The field against the 40-digit oracle, and Laplace's equation")
    figure.savefig(path, dpi=110)


if __name__ == "__main__":
    main()
