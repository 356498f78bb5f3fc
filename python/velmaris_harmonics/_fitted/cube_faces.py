"""The cubed sphere's six faces: which face a point is on, its gnomonic coordinates and their derivatives.

On a face, (a, u, v) = ROTATIONS[face] @ x with a > 0, and ξ = u / a, η = v / a in [-1, 1].
"""

from __future__ import annotations

import numpy as np

# Rows: the face's axis a, then its in-face axes u and v, in Cartesian x, y, z.
ROTATIONS = np.array([
    [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
    [[0, 1, 0], [-1, 0, 0], [0, 0, 1]],
    [[-1, 0, 0], [0, -1, 0], [0, 0, 1]],
    [[0, -1, 0], [1, 0, 0], [0, 0, 1]],
    [[0, 0, 1], [0, 1, 0], [-1, 0, 0]],
    [[0, 0, -1], [0, 1, 0], [1, 0, 0]],
], dtype=np.float64)

# x_i = _SIGN[face, i] · (a, u, v)[_SOURCE[face, i]], the rotations being signed permutations.
_SOURCE = np.abs(ROTATIONS).argmax(axis=1)
_SIGN = np.take_along_axis(ROTATIONS, _SOURCE[:, None, :], axis=1)[:, 0, :]

# The face of the positive and the negative side of each axis.
_FACE_OF_AXIS = np.array([[0, 2], [1, 3], [4, 5]])


def face_of(x: np.ndarray) -> np.ndarray:
    """The face of each point of ``x`` (points, 3): the largest |component|, ties to the first axis."""
    axis = np.argmax(np.abs(x), axis=1)  # argmax returns the first of equal values
    negative = x[np.arange(len(x)), axis] < 0
    return _FACE_OF_AXIS[axis, negative.astype(int)]


def gnomonic(x: np.ndarray, face: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
    """ξ and η of the points ``x`` (points, 3) on their ``face``."""
    a, u, v = np.einsum("nij,nj->in", ROTATIONS[face], x)
    return u / a, v / a


def point_on_face(face: np.ndarray, xi: np.ndarray, eta: np.ndarray, r: float | np.ndarray) -> np.ndarray:
    """The points (points, 3) of gnomonic ξ, η on ``face`` at radius ``r``."""
    norm = np.asarray(r) / np.sqrt(1.0 + xi ** 2 + eta ** 2)
    local = np.stack([norm, xi * norm, eta * norm], axis=1)
    # x = ROTATIONS[face].T @ (a, u, v): a signed permutation, so each x_i is one of a, u, v with a sign.
    return np.take_along_axis(local, _SOURCE[face], axis=1) * _SIGN[face]


def coordinate_derivatives(x: np.ndarray, face: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
    """Derivatives of q = (ξ, η, s = 1/|x|) at ``x`` (points, 3): ∇q (points, 3, 3), row k the gradient
    of q_k; and the Hessians of q_k (points, 3, 3, 3)."""
    rotation = ROTATIONS[face]
    a, u, v = np.einsum("nij,nj->in", rotation, x)
    n = len(x)
    local = np.zeros((n, 2, 3))  # of ξ, η in (a, u, v)
    local[:, 0, 0], local[:, 0, 1] = -u / a ** 2, 1 / a
    local[:, 1, 0], local[:, 1, 2] = -v / a ** 2, 1 / a
    local_hessian = np.zeros((n, 2, 3, 3))
    local_hessian[:, 0, 0, 0] = 2 * u / a ** 3
    local_hessian[:, 0, 0, 1] = local_hessian[:, 0, 1, 0] = -1 / a ** 2
    local_hessian[:, 1, 0, 0] = 2 * v / a ** 3
    local_hessian[:, 1, 0, 2] = local_hessian[:, 1, 2, 0] = -1 / a ** 2
    gradient = np.empty((n, 3, 3))
    hessian = np.empty((n, 3, 3, 3))
    gradient[:, :2] = np.einsum("nki,nij->nkj", local, rotation)
    hessian[:, :2] = np.einsum("nia,nkij,njb->nkab", rotation, local_hessian, rotation)
    r = np.sqrt((x ** 2).sum(axis=1))
    gradient[:, 2] = -x / r[:, None] ** 3
    hessian[:, 2] = (-np.eye(3)[None] / r[:, None, None] ** 3
                     + 3 * np.einsum("ni,nj->nij", x, x) / r[:, None, None] ** 5)
    return gradient, hessian
