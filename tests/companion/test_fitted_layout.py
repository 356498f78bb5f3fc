"""The fitted layout's reading: which face, layer and cell a point belongs to, on ties and boundaries too,
and the chain rule from a cell's Chebyshev coordinates to Cartesian derivatives, against closed forms."""

import numpy as np
import pytest

from velmaris_harmonics._fitted.cube_faces import ROTATIONS, face_of, gnomonic, point_on_face
from velmaris_harmonics._fitted.fitted_layout import FittedLayout

pytestmark = pytest.mark.numpy_only

P = 3


def layout_of(coefficients_of_cell, layer_s=(0.875, 0.5, 0.25), cells=(2, 1)):
    """A layout whose every cell holds the coefficients ``coefficients_of_cell(layer, face, i, j)``."""
    blocks, first = [], [0]
    for layer, k in enumerate(cells):
        blocks += [coefficients_of_cell(layer, face, i, j) for face in range(6) for i in range(k) for j in range(k)]
        first.append(first[-1] + 6 * k * k)
    return FittedLayout(np.array(layer_s), np.array(cells, dtype=np.int64), np.array(first[:-1], dtype=np.int64),
                        np.array(blocks))


def tagged(layer, face, i, j):
    """A constant polynomial whose value names its cell."""
    c = np.zeros((P + 1,) * 3)
    c[0, 0, 0] = 1000 * layer + 100 * face + 10 * i + j
    return c


# (point, face, layer, i, j): the face's own axis and sign, ties to the first axis, a layer boundary to the
# lower layer, ξ = 1 clamped to the last cell.
CASES = [
    ([1.2, 0.1, 0.2], 0, 0, 1, 1),
    ([0.1, 1.2, -0.2], 1, 0, 0, 0),
    ([-1.2, 0.1, 0.2], 2, 0, 0, 1),
    ([0.1, -1.2, 0.2], 3, 0, 1, 1),
    ([0.2, 0.1, 1.2], 4, 0, 1, 0),
    ([0.2, 0.1, -1.2], 5, 0, 1, 1),
    ([1.2 / np.sqrt(2), 1.2 / np.sqrt(2), 0.1], 0, 0, 1, 1),   # x = y: face 0, ξ = 1 in the last cell
    ([0.0, -0.9, 0.9], 3, 0, 1, 1),                             # y = -z: the y axis comes first
    ([2.0, 0.0, 0.0], 0, 0, 1, 1),                              # s = 1/2 exactly, the boundary: lower layer
    ([2.0 + 1e-15, 0.0, 0.0], 0, 1, 0, 0),
    ([3.0, 0.0, -3.0], 0, 1, 0, 0),                             # x = -z: the x axis comes first
]


@pytest.mark.parametrize("point, face, layer, i, j", CASES)
def test_each_point_is_read_from_the_cell_the_layout_names(point, face, layer, i, j):
    """Catches a face, tie, boundary or clamping rule that differs from the layout's."""
    x = np.array([point])
    assert face_of(x)[0] == face
    value, _, _ = layout_of(tagged).evaluate(x)
    assert value[0] == 1000 * layer + 100 * face + 10 * i + j


def test_gnomonic_coordinates_round_trip_on_every_face():
    """Catches a face whose rotation is not the inverse of its placement, or whose axis is not positive on it."""
    rng = np.random.default_rng(3)
    face = np.repeat(np.arange(6), 50)
    xi, eta = rng.uniform(-1, 1, (2, face.size))
    x = point_on_face(face, xi, eta, 1.7)
    np.testing.assert_allclose(np.linalg.norm(x, axis=1), 1.7, rtol=1e-15)
    assert (face_of(x) == face).all()
    np.testing.assert_allclose(np.stack(gnomonic(x, face)), np.stack([xi, eta]), atol=1e-15)
    assert all(round(abs(np.linalg.det(rotation))) == 1 for rotation in ROTATIONS)


def test_gradient_and_hessian_of_a_polynomial_in_local_coordinates_match_closed_forms():
    """Catches a wrong chain rule (scale per axis, the coordinates' own second derivatives, the face's
    rotation): U = T_1(t_s) in one layer is linear in s = 1/|x|, U = T_1(t_ξ) T_1(t_η) a product of ξ and η;
    their gradients and Hessians in x have closed forms."""
    s_bottom, s_top = 1 / 1.1, 1 / 1.6

    def linear_in_s(layer, face, i, j):
        c = np.zeros((P + 1,) * 3)
        c[0, 0, 1] = 1.0
        return c

    layout = layout_of(linear_in_s, layer_s=(s_bottom, s_top), cells=(1,))
    rng = np.random.default_rng(4)
    d = rng.standard_normal((40, 3))
    x = d / np.linalg.norm(d, axis=1)[:, None] * rng.uniform(1.1, 1.6, 40)[:, None]
    r = np.linalg.norm(x, axis=1)
    a = 2 / (s_bottom - s_top)  # U = a (1/r - s_top) - 1
    value, gradient, hessian = layout.evaluate(x)
    np.testing.assert_allclose(value, a * (1 / r - s_top) - 1, rtol=1e-13, atol=1e-13)
    np.testing.assert_allclose(gradient, -a * x / r[:, None] ** 3, rtol=1e-12)
    expected = a * (3 * np.einsum("ni,nj->nij", x, x) / r[:, None, None] ** 5 - np.eye(3) / r[:, None, None] ** 3)
    np.testing.assert_allclose(hessian, expected, rtol=1e-12, atol=1e-12)

    def product_of_xi_eta(layer, face, i, j):
        c = np.zeros((P + 1,) * 3)
        c[1, 1, 0] = 1.0
        return c

    layout = layout_of(product_of_xi_eta, layer_s=(s_bottom, s_top), cells=(1,))
    face = face_of(x)
    value, gradient, hessian = layout.evaluate(x)
    for f in range(6):  # U = ξ η = u v / a², with (a, u, v) the face's rotated x
        on = face == f
        y = x[on] @ ROTATIONS[f].T
        A, u, v = y.T
        np.testing.assert_allclose(value[on], u * v / A ** 2, rtol=1e-13, atol=1e-15)
        dy = np.stack([-2 * u * v / A ** 3, v / A ** 2, u / A ** 2], axis=1)
        np.testing.assert_allclose(gradient[on], dy @ ROTATIONS[f], rtol=1e-12, atol=1e-14)
        H = np.zeros((on.sum(), 3, 3))
        H[:, 0, 0] = 6 * u * v / A ** 4
        H[:, 0, 1] = H[:, 1, 0] = -2 * v / A ** 3
        H[:, 0, 2] = H[:, 2, 0] = -2 * u / A ** 3
        H[:, 1, 2] = H[:, 2, 1] = 1 / A ** 2
        np.testing.assert_allclose(hessian[on], np.einsum("ai,nab,bj->nij", ROTATIONS[f], H, ROTATIONS[f]),
                                   rtol=1e-12, atol=1e-13)
