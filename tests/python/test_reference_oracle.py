"""The reference used by the value tests must itself be right: check it
against the closed forms of the degree-2 terms and against harmonicity."""

import numpy as np
import pytest

from helpers.fields import random_field
from helpers.harmonic_reference import FieldReference, potential

SQ5, SQ15 = np.sqrt(5.0), np.sqrt(15.0)


def unit_field(kind, n, m):
    C, S = np.zeros((3, 3)), np.zeros((3, 3))
    (C if kind == "C" else S)[n, m] = 1.0
    return C, S


@pytest.mark.parametrize("kind,n,m,closed_form", [
    ("C", 2, 0, lambda x, y, z, r: SQ5 / 2 * (3 * z * z - r * r) / r**5),
    ("C", 2, 1, lambda x, y, z, r: SQ15 * x * z / r**5),
    ("S", 2, 1, lambda x, y, z, r: SQ15 * y * z / r**5),
    ("C", 2, 2, lambda x, y, z, r: SQ15 / 2 * (x * x - y * y) / r**5),
    ("S", 2, 2, lambda x, y, z, r: SQ15 * x * y / r**5),
])
def test_degree_two_terms_match_their_closed_forms(kind, n, m, closed_form):
    C, S = unit_field(kind, n, m)
    for x, y, z in [(0.3, -1.1, 0.7), (2.0, 0.5, -1.5), (0.0, 0.0, 2.0)]:
        r = np.sqrt(x * x + y * y + z * z)
        assert potential(C, S, 2, 2, x, y, z).real == pytest.approx(
            closed_form(x, y, z, r), rel=1e-14, abs=1e-15)


def test_derivatives_of_the_zonal_term_at_the_pole():
    C, S = unit_field("C", 2, 0)
    reference = FieldReference(C, S, 2, 0)
    point = (0.0, 0.0, 2.0)
    np.testing.assert_allclose(reference.acceleration(point), [0, 0, -3 * SQ5 / 16], atol=1e-15)
    np.testing.assert_allclose(reference.jacobian(point),
                               np.diag([-3 * SQ5 / 16, -3 * SQ5 / 16, 3 * SQ5 / 8]), atol=1e-14)
    np.testing.assert_allclose(reference.adjoint_hessian(point, (0, 0, 1)),
                               np.diag([15 * SQ5 / 32, 15 * SQ5 / 32, -15 * SQ5 / 16]),
                               atol=1e-13)


def test_random_field_is_harmonic_and_its_derivatives_are_symmetric(rng):
    reference = FieldReference(*random_field(rng, 6, 6))
    point = np.array([0.9, -1.3, 0.6])
    J = reference.jacobian(point)
    T = reference.third_derivatives(point)
    scale_J, scale_T = np.abs(J).max(), np.abs(T).max()
    assert abs(np.trace(J)) < 1e-12 * scale_J
    np.testing.assert_allclose(J, J.T, atol=1e-12 * scale_J)
    np.testing.assert_allclose(np.einsum("iij->j", T), 0, atol=1e-11 * scale_T)
    for axes in [(1, 0, 2), (2, 1, 0), (0, 2, 1)]:
        np.testing.assert_allclose(T, T.transpose(axes), atol=1e-11 * scale_T)
