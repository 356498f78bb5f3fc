"""Building a fitted potential: time, peak memory, and its errors at random points against the native series.

--case earth (the default): EGM96's constants, Kaula's rule, degree 150, 200..2000 km, 1e-12;
--case moon: Kaula 2.5e-4/n², lunar GM and radius, degree 150, 20..500 km, 1e-11;
--case small: the Earth's field at degree 30, 200..20000 km, 1e-10 (three layers).
The errors are measured at random points of the shell, neither fit nor check points, against the extension's series of the full degree: the value over
tolerance · GM/r², each Jacobian entry over 1e4 · tolerance · GM/r³.

Run on the real platform:  .venv-asset/bin/python bench/fit_build.py [--case moon]   (make bench-fit-build)
"""

import argparse
import resource
import sys
import time
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "tests"), str(ROOT / "tests" / "helpers"), str(ROOT / "bench")]
from fit_cases import lunar_case  # noqa: E402
from helpers.fitted_errors import largest_errors  # noqa: E402
from helpers.kaula_field import kaula_model  # noqa: E402
from processor_name import processor_name  # noqa: E402

import velmaris_harmonics as vh  # noqa: E402
from velmaris_harmonics._fitted.potential_fitting import fit_potential  # noqa: E402


def case_of(name):
    """The model, the shell's bottom and top altitudes (m) and the tolerance of a case."""
    if name == "moon":
        moon = lunar_case()
        model = vh.GravityModel(moon.name, moon.gm, moon.radius, moon.degree, moon.degree, moon.C, moon.S)
        return model, moon.r_min - moon.radius, moon.r_max - moon.radius, moon.tolerance
    if name == "small":
        return kaula_model(30), 200e3, 20000e3, 1e-10
    return kaula_model(150), 200e3, 2000e3, 1e-12


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--case", choices=("earth", "moon", "small"), default="earth")
    parser.add_argument("--points", type=int, default=2000)
    args = parser.parse_args()
    model, bottom, top, tolerance = case_of(args.case)
    degree = model.max_degree
    R = model.reference_radius
    print(f"degree {degree}, {bottom / 1e3:.0f}..{top / 1e3:.0f} km, tolerance {tolerance:g}; {processor_name()}")
    started = time.perf_counter()
    def progress(report):
        if report.done == 1.0:
            print(f"  layer {report.layer}: k {report.cells_per_edge}, {(report.bottom - R) / 1e3:.1f}.."
                  f"{(report.top - R) / 1e3:.1f} km, value {report.value:.2f}, Jacobian {report.jacobian:.2f} "
                  f"of the bounds, at {time.perf_counter() - started:.1f} s", flush=True)

    fit = fit_potential(model, R + bottom, R + top, tolerance=tolerance, progress=progress)
    seconds = time.perf_counter() - started
    coefficients = fit.layout.coefficients
    print(f"build {seconds:.1f} s, {len(coefficients)} cells, {coefficients.nbytes / 1e6:.1f} MB of coefficients, "
          f"peak resident {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1e3:.0f} MB")

    value, jacobian = largest_errors(model, fit, bottom, top, args.points, seed=11)
    print(f"at {args.points} random points: value {value:.3f}, Jacobian {jacobian:.3f} of the bounds")


if __name__ == "__main__":
    main()
