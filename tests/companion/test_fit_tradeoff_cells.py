"""The fitted-field trade-off's instruments (bench/fit_*.py) measure what they claim.

The exact field is checked against the closed form of a degree-2 and -3
field. The fit's chain rule, through gnomonic ξ, η and s = r or 1/r, and for
the potential through the coordinates' second derivatives, is checked on the
same smooth field: a wrong sign, scale or convention between ducc0's potential
and its gradient leaves a large error where the truth is near zero.
"""

import sys
from pathlib import Path

import numpy as np
import pytest

pytest.importorskip("ducc0")  # the bench's exact field is ducc0's synthesis, of the [grid] extra
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "bench"))
from fit_cases import ShellCase  # noqa: E402
from fit_cells import Cell, cell_error  # noqa: E402
from fit_exact import ExactResidual  # noqa: E402

GM, RADIUS = 3.986004415e14, 6378136.3


def low_degree_case():
    C, S = np.zeros((4, 4)), np.zeros((4, 4))
    C[2, 0], C[2, 2], S[2, 2], C[3, 1] = -4.84e-4, 2.44e-6, -1.40e-6, 2.03e-6
    return ShellCase("degrees 2 and 3", GM, RADIUS, C, S, 3, RADIUS + 200e3, RADIUS + 2000e3, 1e-12)


def closed_form_potential(case, x):
    """GM/r Σ (R/r)^n P̄nm (C cos mλ + S sin mλ) of the four terms above, from Legendre functions written out."""
    C, S = case.C, case.S
    r = np.sqrt((x ** 2).sum(axis=0))
    sin_phi, lam = x[2] / r, np.arctan2(x[1], x[0])
    cos_phi = np.sqrt(1 - sin_phi ** 2)
    p20 = np.sqrt(5) * 0.5 * (3 * sin_phi ** 2 - 1)
    p22 = np.sqrt(5 / 12) * 3 * cos_phi ** 2
    p31 = np.sqrt(7 / 6) * 1.5 * cos_phi * (5 * sin_phi ** 2 - 1)
    q = case.radius / r
    return GM / r * (q ** 2 * (C[2, 0] * p20 + p22 * (C[2, 2] * np.cos(2 * lam) + S[2, 2] * np.sin(2 * lam)))
                     + q ** 3 * C[3, 1] * p31 * np.cos(lam))


def test_exact_field_is_the_closed_form_and_its_gradient():
    case = low_degree_case()
    rng = np.random.default_rng(3)
    d = rng.standard_normal((3, 40))
    r = RADIUS + 500e3
    x = d / np.sqrt((d ** 2).sum(axis=0)) * r
    potential, acceleration = ExactResidual(case, 0).on_sphere(r, x)
    truth = closed_form_potential(case, x)
    h = 200.0  # m; fourth-order differences of the closed form, rounding near 1e-14 of GM/r²
    gradient = np.stack([(8 * (closed_form_potential(case, x + h * e) - closed_form_potential(case, x - h * e))
                          - (closed_form_potential(case, x + 2 * h * e) - closed_form_potential(case, x - 2 * h * e)))
                         / (12 * h) for e in np.eye(3)[:, :, None]])
    scale = GM / r ** 2
    assert np.abs(potential - truth).max() <= 1e-15 * GM / r
    assert np.abs(acceleration - gradient).max() <= 1e-13 * scale


@pytest.mark.parametrize("fitted", ["acceleration", "potential"])
@pytest.mark.parametrize("radial", ["r", "1/r"])
@pytest.mark.parametrize("span", [(0.0, 0.05), (0.9, 1.0)], ids=["face centre", "face corner"])
def test_smooth_field_is_fitted_to_rounding(fitted, radial, span):
    case = low_degree_case()
    cell = Cell(span, span, (case.r_min, case.r_min + 300e3))
    error = cell_error(ExactResidual(case, 0), cell, 9, fitted, radial)
    # A degree-3 field over a 0.05 rad cell: degree 9 leaves the sampling's rounding alone,
    # a fiftieth of the tightest tolerance measured (1e-12), differentiated for the potential;
    # the Jacobian's floor is the reference's 10 m differences.
    assert error.value <= 2e-14
    assert error.jacobian <= 1e-11


def test_rough_field_is_not_fitted_to_rounding():
    """The check does see a fit's error: degree 30 on a wide cell with p = 5."""
    C, S = np.zeros((31, 31)), np.zeros((31, 31))
    C[30, 17], S[30, 11] = 1e-7, -1e-7
    case = ShellCase("degree 30", GM, RADIUS, C, S, 30, RADIUS + 200e3, RADIUS + 2000e3, 1e-12)
    error = cell_error(ExactResidual(case, 0), Cell((0.0, 0.3), (0.0, 0.3), (case.r_min, case.r_min + 300e3)),
                       5, "acceleration", "1/r")
    assert error.value > 1e-12 and error.jacobian > 1e-10
