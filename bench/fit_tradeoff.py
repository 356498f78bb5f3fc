"""Which representation a fitted field should have: memory and evaluation cost at equal accuracy, measured.

For an Earth-like field (EGM96's constants, Kaula's rule, degree 150, 200..2000 km, 1e-12)
and a lunar-like one (Kaula 2.5e-4/n², degree 150, 20..500 km, 1e-11), each candidate is
sized by fitting sample cells at the shell's bottom, where the field is roughest, and
checking them against the exact field (fit_cells.py): the value within tolerance·GM/r²
and every Jacobian entry within 1e4·tolerance·GM/r³. The candidates are cubed-sphere
cells (gnomonic ξ, η) times radial layers, tensor Chebyshev of degree p, fitting the
acceleration's three components or the potential alone, with degrees ≤ n_exact left to
the series and fitted in s = r or s = 1/r.

Sizing a cell: the angular width Δ (k = 2/Δ cells along a face's edge) is the largest
whose cell at the face's centre meets half the tolerance in a thin layer; then the layer
is made as thick as the whole tolerance allows. The screening memory is 6 k² cells per
layer at the bottom's size through the whole shell: an upper bound. The chosen lines
are then sized layer by layer, each layer's k and thickness measured at its own bottom
(cells grow with altitude as the field smooths), and their cells at a face's corner are
checked too.

Evaluation cost per point, value and Jacobian, in fused multiply-adds: the polynomial's
first contraction dominates, 2(p+1)³ per acceleration component (T and T′ along one
axis) or 3(p+1)³ for the potential (T, T′ and T″), against the series' (N+1)² terms
of degree N for the exact part.

Run on the real platform:  .venv-asset/bin/python bench/fit_tradeoff.py   (make bench-fit-tradeoff)
Add --quick for one line per case.
"""

import argparse
import math
import sys
import time
from dataclasses import dataclass
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "tests"), str(ROOT / "tests" / "helpers"), str(ROOT / "bench")]
from fit_cases import earth_case, lunar_case  # noqa: E402
from fit_cells import Cell, cell_error  # noqa: E402
from fit_exact import ExactResidual  # noqa: E402
from fit_sampling import sampling_speeds  # noqa: E402
from processor_name import processor_name  # noqa: E402

ANGULAR_SHARE = 0.5  # of the tolerance, for the angular search in a thin layer


@dataclass(frozen=True)
class Candidate:
    fitted: str  # 'acceleration' or 'potential'
    p: int
    n_exact: int
    radial: str  # 'r' or '1/r'

    @property
    def components(self):
        return 3 if self.fitted == "acceleration" else 1

    def fma_per_point(self):
        """The first contraction's multiply-adds for value and Jacobian: T, T′ per component, or T, T′, T″."""
        return (2 * self.components if self.fitted == "acceleration" else 3) * (self.p + 1) ** 3

    def label(self):
        return f"{self.fitted[:5]} n_exact={self.n_exact} s={self.radial}"


@dataclass(frozen=True)
class Sizing:
    k: int  # cells along a face's edge
    thickness: float  # m
    value: float  # relative errors of the sized cell
    jacobian: float


def error_ratio(error, tolerance):
    return max(error.value / tolerance, error.jacobian / (1e4 * tolerance))


class Sizer:
    """Sizes the cells of a candidate at a given radius, counting the fits it makes."""

    def __init__(self, case):
        self.case = case
        self.exact = {}
        self.fits = 0

    def error(self, candidate, cell):
        exact = self.exact.setdefault(candidate.n_exact, ExactResidual(self.case, candidate.n_exact))
        self.fits += 1
        return cell_error(exact, cell, candidate.p, candidate.fitted, candidate.radial)

    def ratio(self, candidate, r0, k, thickness, corner=False):
        width = 2.0 / k
        span = (1.0 - width, 1.0) if corner else (0.0, width)
        error = self.error(candidate, Cell(span, span, (r0, r0 + thickness)))
        return error_ratio(error, self.case.tolerance), error

    def size(self, candidate, r0, k_guess=None):
        """The fewest cells per edge and then the thickest layer meeting the tolerance at radius ``r0``."""
        tol = self.case.tolerance
        order = candidate.p + 1
        # Start coarse: from the failing side the error follows width^(p+1) and predicts well;
        # from the passing side a rounding floor (the potential's, differentiated over a thin
        # cell) can hide how much wider the cells may be.
        k = k_guess or 8
        passing, failing = None, 0
        for _ in range(10):
            ratio, _ = self.ratio(candidate, r0, k, 0.25 * r0 * 2.0 / k)
            if ratio <= ANGULAR_SHARE:
                passing = k if passing is None else min(passing, k)
            else:
                failing = max(failing, k)
            if passing is not None and passing - failing <= max(1, 0.03 * passing):
                break
            # Error goes as the width to the power p + 1: aim just inside, then bisect.
            aim = k * (ratio / ANGULAR_SHARE) ** (1.0 / order)
            aim = math.ceil(aim * 1.02) if ratio > ANGULAR_SHARE else math.floor(aim * 1.02)
            if passing is None:
                k = max(aim, failing + 1, math.ceil(1.1 * k) if ratio > ANGULAR_SHARE else 1)
            elif failing < aim < passing and aim != k:
                k = aim
            else:
                k = (failing + passing) // 2
            if k > 20000:
                return None
        if passing is None:
            return None
        k = passing
        width = 2.0 / k
        thickness = min(r0 * width, self.case.r_max - r0)
        best = None
        for _ in range(5):
            ratio, error = self.ratio(candidate, r0, k, thickness)
            if ratio <= 1.0:
                if best is None or thickness > best.thickness:
                    best = Sizing(k, thickness, error.value, error.jacobian)
                if thickness >= self.case.r_max - r0:
                    break
                grown = min(thickness * min((1.0 / ratio) ** (1.0 / order) * 0.98, 4.0), self.case.r_max - r0)
                if grown <= thickness * 1.05:
                    break
                thickness = grown
            else:
                thickness *= max((1.0 / ratio) ** (1.0 / order) * 0.95, 0.3)
                if best is not None:
                    break
        return best


def megabytes(candidate, cells):
    return cells * (candidate.p + 1) ** 3 * candidate.components * 8 / 1e6


def screen(sizer, candidate):
    """The bottom's sizing through the whole shell (an upper bound on the memory)."""
    case = sizer.case
    sizing = sizer.size(candidate, case.r_min)
    if sizing is None:
        return None
    layers = math.ceil((case.r_max - case.r_min) / sizing.thickness - 1e-9)
    return sizing, 6 * sizing.k ** 2 * layers


def march(sizer, candidate):
    """Layer by layer from the bottom: each layer's cells sized at its own bottom; the corner cells checked."""
    case = sizer.case
    r, k, layers, worst_corner = case.r_min, None, [], 0.0
    while r < case.r_max - 1.0:
        sizing = sizer.size(candidate, r, k_guess=None if k is None else max(4, k // 2))
        if sizing is None:
            return None
        corner, _ = sizer.ratio(candidate, r, sizing.k, sizing.thickness, corner=True)
        worst_corner = max(worst_corner, corner)
        layers.append((r, sizing))
        r += sizing.thickness
        k = sizing.k
    return layers, worst_corner


def row(case, candidate, sizing, cells, note=""):
    exact_terms = (candidate.n_exact + 1) ** 2 if candidate.n_exact > 0 else 0
    return (f"{candidate.fitted:12s} {candidate.n_exact:3d} {candidate.radial:>3s} {candidate.p:3d} "
            f"{2.0 / sizing.k * case.r_min / 1e3:8.2f} {sizing.thickness / 1e3:8.1f} {cells:10d} "
            f"{megabytes(candidate, cells):10.1f} {sizing.value / case.tolerance:6.2f} "
            f"{sizing.jacobian / (1e4 * case.tolerance):6.2f} {candidate.fma_per_point():8d} "
            f"{exact_terms:6d} {note}")


HEADER = ("fitted       n_e   s   p  cell km  layer km      cells         MB  val/t  jac/t   poly FMA"
          "  exact terms")


def study(case, quick, out):
    out(f"\n== {case.name}: degree {case.degree}, radii {case.r_min / 1e3:.0f}..{case.r_max / 1e3:.0f} km, "
        f"tolerance {case.tolerance:g}; exact degree {case.degree}: {(case.degree + 1) ** 2} terms")
    out("cell km: angular width at the face's centre at the shell's bottom; layer km: bottom layer;"
        " val/t, jac/t: the bottom cell's errors over the tolerance and 1e4·tolerance")
    out(HEADER)
    sizer = Sizer(case)
    results = {}

    def measure(candidate):
        if candidate in results:
            return results[candidate]
        started = time.perf_counter()
        found = screen(sizer, candidate)
        results[candidate] = found
        seconds = time.perf_counter() - started
        if found is None:
            out(f"{candidate.fitted:12s} {candidate.n_exact:3d} {candidate.radial:>3s} {candidate.p:3d}  "
                f"not reached ({seconds:.0f} s)")
        else:
            out(row(case, candidate, *found, note=f"screen, {seconds:.0f} s"))
        return found

    def memory(candidate):
        found = measure(candidate)
        return math.inf if found is None else megabytes(candidate, found[1])

    if quick:
        chosen = Candidate("acceleration", 9, 4, "1/r")
        measure(chosen)
        return sizer
    # Radial coordinate, at p = 9 and the whole non-central field fitted.
    radial = min(("1/r", "r"), key=lambda s: memory(Candidate("acceleration", 9, 0, s)))
    # Degree of the polynomials.
    ps = (5, 7, 9, 11, 14)
    best_p = min(ps, key=lambda p: memory(Candidate("acceleration", p, 0, radial)))
    # Degrees left to the series.
    n_exacts = (0, 2, 4, 8, 16, 32)
    for n_exact in n_exacts:
        memory(Candidate("acceleration", best_p, n_exact, radial))
    best = min((c for c in results if results[c] is not None), key=memory)
    # The potential alone, its gradient the acceleration.
    # One degree past the range above shows whether the potential's trend goes on.
    for p in sorted({max(5, best.p - 5), max(5, best.p - 3), best.p, best.p + 3}):
        memory(Candidate("potential", p, best.n_exact, radial))
    # Degree 2 left to the series, for the potential: the same cells, and a lower rounding floor.
    memory(Candidate("potential", best.p, 2, radial))
    floor(sizer, best.p + 3, radial, out)
    # Sized layer by layer: the best of each kind, and the potential at the acceleration's best p.
    out("\nlayer by layer (each layer's cells sized at its bottom; corner: the worst corner cell's error ratio):")
    reached = [c for c in results if results[c] is not None]
    chosen = [min((c for c in reached if c.fitted == kind), key=memory) for kind in ("acceleration", "potential")]
    chosen.append(Candidate("potential", best.p, best.n_exact, radial))
    for candidate in dict.fromkeys(chosen):
        started = time.perf_counter()
        marched = march(sizer, candidate)
        if marched is None:
            out(f"{candidate.label()} p={candidate.p}: not reached")
            continue
        layers, corner = marched
        cells = sum(6 * s.k ** 2 for _, s in layers)
        out(row(case, candidate, layers[0][1], cells,
                note=f"{len(layers)} layers, corner {corner:.2f}, {time.perf_counter() - started:.0f} s"))
        out("    layers (bottom km up, k, thickness km): " + ", ".join(
            f"{(r - case.radius) / 1e3:.0f}:{s.k}:{s.thickness / 1e3:.0f}" for r, s in layers))
    return sizer


def floor(sizer, p, radial, out):
    """The potential's rounding floor: its errors in a small thin cell, n_exact 0 against 2."""
    case = sizer.case
    k = 64
    thickness = 0.25 * case.r_min * 2.0 / k
    out(f"\nrounding floor of the potential, p = {p}, {2.0 / k * case.r_min / 1e3:.0f} km cell, "
        f"{thickness / 1e3:.0f} km layer at the bottom (val/t, jac/t):")
    for n_exact in (0, 2):
        _, error = sizer.ratio(Candidate("potential", p, n_exact, radial), case.r_min, k, thickness)
        out(f"  n_exact {n_exact}: {error.value / case.tolerance:.4f} {error.jacobian / (1e4 * case.tolerance):.4f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="one candidate per case")
    parser.add_argument("--case", choices=("earth", "moon", "both"), default="both")
    args = parser.parse_args()

    def out(text):
        print(text, flush=True)

    out(f"processor: {processor_name()}; one thread; NumPy {np.__version__}")
    cases = {"earth": [earth_case], "moon": [lunar_case], "both": [earth_case, lunar_case]}[args.case]
    if args.case != "moon" and not args.quick:
        from helpers.kaula_field import kaula_model

        sampling_speeds(earth_case(), kaula_model(150), out)
    for make in cases:
        started = time.perf_counter()
        sizer = study(make(), args.quick, out)
        out(f"({sizer.fits} sample cells fitted and checked in {time.perf_counter() - started:.0f} s)")


if __name__ == "__main__":
    main()
