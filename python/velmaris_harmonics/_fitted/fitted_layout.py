"""The NumPy reading of a fitted potential's layout: which cell holds a point, and the fit's derivatives there.

Cubed-sphere faces (``cube_faces``) times radial layers in s = 1/r; each cell holds tensor
Chebyshev coefficients [a][b][c] of T_a(t_ξ) T_b(t_η) T_c(t_s). Positions are in units of
the reference radius R, the potential in GM/R. This is the independent reading other
evaluators are checked against, written for clarity rather than speed.
"""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np

from .chebyshev import chebyshev_basis
from .cube_faces import coordinate_derivatives, face_of, gnomonic

CHUNK = 2048  # points per contraction: their coefficients take CHUNK (p + 1)³ · 8 bytes


@dataclass(frozen=True)
class FittedLayout:
    """The arrays of a fitted potential residual: layer bounds in s, cells per face edge, coefficients."""

    layer_s: np.ndarray           # (L + 1,), strictly decreasing
    layer_cells: np.ndarray       # (L,)
    layer_first_cell: np.ndarray  # (L,)
    coefficients: np.ndarray      # (cells, p + 1, p + 1, p + 1)

    def locate(self, x: np.ndarray) -> tuple[np.ndarray, np.ndarray, np.ndarray, np.ndarray]:
        """Cell index, local coordinates t (points, 3), dt/dq (points, 3) and face of each point of ``x``."""
        x = np.asarray(x, dtype=np.float64).reshape(-1, 3)
        s = 1.0 / np.sqrt((x ** 2).sum(axis=1))
        inner = self.layer_s[1:-1]
        layer = (inner[None, :] > s[:, None]).sum(axis=1)  # a boundary belongs to the lower layer
        k = self.layer_cells[layer]
        face = face_of(x)
        xi, eta = gnomonic(x, face)
        i = np.clip(np.floor((xi + 1) * k / 2).astype(np.int64), 0, k - 1)
        j = np.clip(np.floor((eta + 1) * k / 2).astype(np.int64), 0, k - 1)
        top, bottom = self.layer_s[layer + 1], self.layer_s[layer]
        t = np.stack([(xi + 1) * k - 2 * i - 1, (eta + 1) * k - 2 * j - 1,
                      2 * (s - top) / (bottom - top) - 1], axis=1)
        scale = np.stack([k, k, 2 / (bottom - top)], axis=1).astype(np.float64)
        cell = self.layer_first_cell[layer] + (face * k + i) * k + j
        return cell, t, scale, face

    def evaluate(self, x: np.ndarray) -> tuple[np.ndarray, np.ndarray, np.ndarray]:
        """The fitted residual's potential (points,), gradient (points, 3) and Hessian (points, 3, 3) at ``x``.

        The gradient is the fitted part's acceleration, the Hessian its Jacobian, all in the
        nondimensional units of the layout.
        """
        x = np.asarray(x, dtype=np.float64).reshape(-1, 3)
        cell, t, scale, face = self.locate(x)
        return derivatives_in_space(self.coefficients, cell, t, scale, x, face)


def derivatives_in_space(coefficients, cell, t, scale, x, face):
    """Potential, gradient and Hessian in x of the cells' polynomials at local ``t`` of the points ``x``."""
    value, dt, dtt = polynomial_derivatives(coefficients, cell, t)
    dq = dt * scale
    dqq = dtt * scale[:, :, None] * scale[:, None, :]
    gradient_q, hessian_q = coordinate_derivatives(x, face)
    gradient = np.einsum("nki,nk->ni", gradient_q, dq)
    hessian = (np.einsum("nki,nkl,nlj->nij", gradient_q, dqq, gradient_q)
               + np.einsum("nk,nkij->nij", dq, hessian_q))
    return value, gradient, hessian


def polynomial_derivatives(coefficients: np.ndarray, cell: np.ndarray, t: np.ndarray):
    """The polynomial of each point's cell at its ``t``: value, first derivatives in t (points, 3) and
    second (points, 3, 3)."""
    p = coefficients.shape[-1] - 1
    n = len(cell)
    value, first, second = np.empty(n), np.empty((n, 3)), np.empty((n, 3, 3))
    for start in range(0, n, CHUNK):
        part = slice(start, min(start + CHUNK, n))
        c = coefficients[cell[part]]
        basis = [chebyshev_basis(p, t[part, axis]) for axis in range(3)]  # each (3, points, p + 1)
        # Along s, then η, then ξ: the orders of derivative per axis that value, gradient and Hessian need.
        along_s = np.einsum("nabc,dnc->dnab", c, basis[2])
        along_eta = np.einsum("dnab,enb->dena", along_s, basis[1])
        full = np.einsum("dena,fna->fedn", along_eta, basis[0])  # [order ξ][order η][order s][point]
        value[part] = full[0, 0, 0]
        first[part] = np.stack([full[1, 0, 0], full[0, 1, 0], full[0, 0, 1]], axis=1)
        second[part, 0, 0], second[part, 1, 1], second[part, 2, 2] = full[2, 0, 0], full[0, 2, 0], full[0, 0, 2]
        second[part, 0, 1] = second[part, 1, 0] = full[1, 1, 0]
        second[part, 0, 2] = second[part, 2, 0] = full[1, 0, 1]
        second[part, 1, 2] = second[part, 2, 1] = full[0, 1, 1]
    return value, first, second
