"""Earth's low-degree gravity field as an ASSET vector function.

Builds the perturbing acceleration of the EGM2008 field truncated at degree
and order 4 (nondimensional: gravitational parameter and Earth radius 1),
prints its value and derivatives at one position beside finite differences,
and times a batched KKT evaluation on two threads.
"""

import time

import numpy as np

import asset_asrl
import velmaris_harmonics_native as harmonics

# EGM2008, tide-free, fully normalised: (n, m): (C, S).
EGM2008 = {
    (2, 0): (-4.84165143790815e-04, 0.0),
    (2, 1): (-2.06615509074176e-10, 1.38441389137979e-09),
    (2, 2): (2.43938357328313e-06, -1.40027370385934e-06),
    (3, 0): (9.57161207093473e-07, 0.0),
    (3, 1): (2.03046201047864e-06, 2.48200415856872e-07),
    (3, 2): (9.04787894809528e-07, -6.19005475177618e-07),
    (3, 3): (7.21321757121568e-07, 1.41434926192941e-06),
    (4, 0): (5.39965866638991e-07, 0.0),
    (4, 1): (-5.36157389388867e-07, -4.73567346518086e-07),
    (4, 2): (3.50501623962649e-07, 6.62480026275829e-07),
    (4, 3): (9.90856766672321e-07, -2.00956723567452e-07),
    (4, 4): (-1.88519633023033e-07, 3.08803882149194e-07),
}


def earth_field(degree=4):
    C = np.zeros((degree + 1, degree + 1))
    S = np.zeros((degree + 1, degree + 1))
    for (n, m), (c, s) in EGM2008.items():
        C[n, m], S[n, m] = c, s
    return C, S


def central_difference(function, x, step=1e-5):
    """Columns: derivative of function(x) by each input."""
    columns = []
    for j in range(3):
        dx = np.zeros(3)
        dx[j] = step
        columns.append((function(x + dx) - function(x - dx)) / (2 * step))
    return np.column_stack(columns)


def show(title, analytic, reference=None, check="finite-difference check"):
    print(f"\n{title}")
    print(np.array2string(analytic, precision=12, suppress_small=False))
    if reference is not None:
        error = np.max(np.abs(analytic - reference)) / np.max(np.abs(analytic))
        print(f"  {check}: max relative difference {error:.1e}")


def main():
    C, S = earth_field()
    f = harmonics.acceleration_function(C, S, 4, 4)
    print(f"velmaris_harmonics_native on asset_asrl {harmonics.asset_version}: "
          f"{type(f).__module__}.{type(f).__qualname__} '{f.name()}', "
          f"{f.IRows()} inputs, {f.ORows()} outputs")

    x = np.array([0.62, -0.85, 0.58])  # about 1.2 Earth radii
    multipliers = np.array([0.3, -1.2, 0.8])
    value, jacobian, adjoint_gradient, adjoint_hessian = f.computeall(x, multipliers)
    print(f"\nposition {x}, multipliers {multipliers}")
    show("acceleration", value)
    show("Jacobian", jacobian, central_difference(f.compute, x))
    show("adjoint gradient", adjoint_gradient, jacobian.T @ multipliers,
         check="against Jacobian^T multipliers")
    show("adjoint Hessian", adjoint_hessian,
         central_difference(lambda y: f.adjointgradient(y, multipliers), x))

    points = 100_000
    rng = np.random.default_rng(7)
    directions = rng.normal(size=(points, 3))
    directions /= np.linalg.norm(directions, axis=1, keepdims=True)
    X = directions * rng.uniform(1.05, 5.0, size=(points, 1))
    L = rng.normal(size=(points, 3))
    asset_asrl.kkt_evaluate(f, X[:1000], L[:1000], threads=2)  # warm up
    start = time.perf_counter()
    values, gradients, (rows, columns, entries) = asset_asrl.kkt_evaluate(f, X, L, threads=2)
    elapsed = time.perf_counter() - start
    print(f"\nkkt_evaluate: {points:,} points on 2 threads in {elapsed:.3f} s "
          f"= {points / elapsed:,.0f} points per second "
          f"({entries.size:,} stored KKT entries)")


if __name__ == "__main__":
    main()
