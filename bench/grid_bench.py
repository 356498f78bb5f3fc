"""acceleration_grid's speed against pyshtools' gravity grid, and against our own NumPy synthesis.

EGM96 at degree 360 is stood in for by a model of EGM96's GM and radius, its
published degrees 2 to 4 and Kaula's rule above (tests/helpers/kaula_field.py):
the full EGM96 file ships with no package this platform installs (pyshtools
downloads it at run time), and synthesis time does not depend on the values.

For each spacing (1° and 0.25°) and altitude (0 and 400 km): acceleration_grid
(ducc0) on one thread and on two; pyshtools' gravity grid (radial, θ, φ and
potential) with the faster of its two ways, SHTOOLS' MakeGravGridDH called
directly or SHGravCoeffs.expand with the ducc0 backend preferred, on one thread;
and our own recursion along rings with NumPy's FFT. pyshtools' grid holds
degree N only at 90/(N + 1)° or finer, so for degree 360 it makes its
723 x 1445 grid (0.249°) whatever spacing is asked. Then how threads scale
where the work is larger: degree 1900 (NUMERICAL_DEGREE_LIMIT) at 1°.
Times are medians over repetitions; on a machine shared with other work,
the two-thread figures move most.

Run on the real platform:  .venv-asset/bin/python bench/grid_bench.py
"""

import statistics
import sys
import time
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "tests"), str(ROOT / "bench")]
import pyshtools  # noqa: E402
import velmaris_harmonics as vh  # noqa: E402
from grid_own_synthesis import own_synthesis  # noqa: E402
from helpers.kaula_field import kaula_model  # noqa: E402
from processor_name import processor_name  # noqa: E402

DEGREE = 360
STEPS = (1.0, 0.25)
ALTITUDES = (0.0, 400e3)
REPETITIONS = 7
SLOW_REPETITIONS = 3  # pyshtools and our own recursion take seconds each


def median_seconds(run, repetitions):
    times = []
    for _ in range(repetitions):
        begin = time.perf_counter()
        run()
        times.append(time.perf_counter() - begin)
    return statistics.median(times)


def pyshtools_runs(model, radius):
    """pyshtools' two ways to the gravity grid of the model at degree 360, on one thread."""
    cilm = np.array([model.C, model.S])
    coefficients = pyshtools.SHGravCoeffs.from_array(cilm, model.gm, model.reference_radius)

    def shtools():
        pyshtools.backends.shtools.MakeGravGridDH(cilm, model.gm, model.reference_radius, a=radius, f=0.0,
                                                  lmax=DEGREE, sampling=2, extend=True, normal_gravity=0)

    def expand_with_ducc():
        pyshtools.backends.select_preferred_backend("ducc", nthreads=1)
        coefficients.expand(a=radius, f=0.0, lmax=DEGREE, normal_gravity=False)

    return {"MakeGravGridDH": shtools, "expand, ducc0 backend": expand_with_ducc}


def main():
    model = kaula_model(DEGREE)
    print(f"Grid synthesis, {model.name}, GM {model.gm:g} m³/s², R {model.reference_radius:g} m")
    print(f"processor: {processor_name()}; ducc0 {__import__('ducc0').__version__}, pyshtools {pyshtools.__version__}, "
          f"NumPy {np.__version__}")
    print()
    header = (f"{'step':>5} {'altitude':>9} {'nodes':>9} | {'ours 1 thr':>10} {'ours 2 thr':>10} {'2-thr gain':>10} | "
              f"{'pyshtools':>9} {'(its faster way)':<22} {'pyshtools/ours':>14} | {'own NumPy':>9} {'own/ours':>8}")
    print(header)
    print("-" * len(header))
    agreement = 0.0
    for step in STEPS:
        for altitude in ALTITUDES:
            radius = model.reference_radius + altitude
            one = median_seconds(lambda: vh.acceleration_grid(model, altitude, step), REPETITIONS)
            two = median_seconds(lambda: vh.acceleration_grid(model, altitude, step, threads=2), REPETITIONS)
            theirs = {way: median_seconds(run, SLOW_REPETITIONS) for way, run in pyshtools_runs(model, radius).items()}
            way = min(theirs, key=theirs.get)
            grid = vh.acceleration_grid(model, altitude, step)
            own = median_seconds(lambda: own_synthesis(model, radius, grid.latitudes, grid.longitudes.size, DEGREE),
                                 SLOW_REPETITIONS if step >= 1 else 1)
            values = own_synthesis(model, radius, grid.latitudes, grid.longitudes.size, DEGREE)
            ours = np.array([grid.potential / radius, grid.radial, grid.north, grid.east])[:, 1:-1, :-1]
            values[0] /= radius
            agreement = max(agreement, np.abs(values[:, 1:-1] - ours).max() / (model.gm / radius**2))
            print(f"{step:>4g}° {altitude / 1e3:>6g} km {grid.radial.size:>9} | {one:>9.3f}s {two:>9.3f}s "
                  f"{one / two - 1:>9.0%} | {theirs[way]:>8.3f}s {'(' + way + ')':<22} {theirs[way] / one:>13.1f}x | "
                  f"{own:>8.2f}s {own / one:>7.0f}x")
    print()
    print(f"ducc0 and our own recursion agree within {agreement:.1e} GM/r² (potential as U/r), away from the poles")
    large = kaula_model(vh.NUMERICAL_DEGREE_LIMIT)
    one = median_seconds(lambda: vh.acceleration_grid(large, 0.0, 1.0), SLOW_REPETITIONS)
    two = median_seconds(lambda: vh.acceleration_grid(large, 0.0, 1.0, threads=2), SLOW_REPETITIONS)
    print(f"degree {large.max_degree} at 1°, 0 km: {one:.2f} s on one thread, {two:.2f} s on two "
          f"({one / two:.2f}x)")


if __name__ == "__main__":
    main()
