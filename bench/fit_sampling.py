"""How fast the exact field can be sampled for a fit: per point, degree 150, the Earth case's bottom sphere.

A layer of cubed-sphere cells puts its samples on p + 1 spheres, 6 k² (p + 1)² points
on each, at gnomonic nodes that are not on latitude rings. Timed on one thread:
ducc0's general synthesis at arbitrary points of a sphere (potential, radial and the
spin-1 gradient: three transforms); acceleration_grid on rings of a 0.25° grid, which
the fit's nodes would have to be interpolated from; and the native series point by
point from Python (compute, and jacobian).
"""

import time

import numpy as np

from fit_exact import ExactResidual


def per_point(seconds, points):
    return f"{seconds / points * 1e6:8.2f} µs/point ({points} points, {seconds:.2f} s)"


def sampling_speeds(case, model, out):
    """Print the time per sampled point of each way, for ``case`` and its GravityModel ``model``."""
    import velmaris_harmonics as vh
    import velmaris_harmonics_native as harmonics

    rng = np.random.default_rng(7)
    exact = ExactResidual(case, 0)
    out(f"\nsampling the exact field, degree {case.degree}, at {(case.r_min - case.radius) / 1e3:.0f} km, one thread:")
    for points in (1_000, 100_000, 1_000_000):
        d = rng.standard_normal((3, points))
        x = d / np.sqrt((d ** 2).sum(axis=0)) * case.r_min
        started = time.perf_counter()
        exact.on_sphere(case.r_min, x)
        out(f"  ducc0 synthesis_general       {per_point(time.perf_counter() - started, points)}")
    started = time.perf_counter()
    grid = vh.acceleration_grid(model, case.r_min - case.radius, step=0.25, degree=case.degree)
    nodes = grid.radial.size
    out(f"  acceleration_grid 0.25° rings {per_point(time.perf_counter() - started, nodes)}")
    C = np.asarray(model.C)[:case.degree + 1, :case.degree + 1]
    S = np.asarray(model.S)[:case.degree + 1, :case.degree + 1]
    f = harmonics.acceleration_function(C, S, case.degree, case.degree)
    points = 2000
    xs = rng.standard_normal((points, 3))
    xs *= (case.r_min / case.radius) / np.sqrt((xs ** 2).sum(axis=1))[:, None]
    for name in ("compute", "jacobian"):
        call = getattr(f, name)
        started = time.perf_counter()
        for x in xs:
            call(x)
        out(f"  native series, {name:9s}      {per_point(time.perf_counter() - started, points)}")
