"""The permanent-tide conversion of EGM96's C̄20, and what it moves.

The EGM96 report (Lemoine et al. 1998, NASA/TP-1998-206861) converts its
tide-free C̄20 to the zero-tide system with
C̄20(zero tide) = C̄20(tide free) − 3.1108e-8 · k / √5, Love number k = 0.3.
The script evaluates that difference and the change of the perturbing
acceleration it makes at 550 km above the equator, with the package's
EGM96 to degree 4.

    .venv-docs/bin/python docs/scripts/tide_conversion.py

Prints a Markdown table; ``--quick`` is accepted (the script is instant).
"""

import argparse
import math
from importlib.resources import files

import numpy as np

import velmaris_harmonics as vh

PERMANENT_TIDE = 3.1108e-8
LOVE_NUMBER = 0.3


def zero_tide_shift():
    """C̄20(zero tide) − C̄20(tide free)."""
    return -PERMANENT_TIDE * LOVE_NUMBER / math.sqrt(5.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true")
    parser.parse_args()
    model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    shift = zero_tide_shift()
    C = model.C.copy()
    C[2, 0] += shift
    zero_tide = vh.GravityModel("EGM96, zero tide", model.gm, model.reference_radius, 4, 4, C, model.S)
    x = np.array([(model.reference_radius + 550e3) / 1e3, 0.0, 0.0])
    tide_free = vh.perturbing_acceleration(model, length_unit=1000.0).compute(x)
    moved = vh.perturbing_acceleration(zero_tide, length_unit=1000.0).compute(x)
    print("| quantity | value |")
    print("|---|---:|")
    print(f"| C̄20(zero tide) − C̄20(tide free) | {shift:.4e} |")
    print(f"| change of the acceleration at 550 km, equator | {np.linalg.norm(moved - tide_free) * 1e9:.2f} µm/s² |")


if __name__ == "__main__":
    main()
