"""Chebyshev polynomials of the first kind on [-1, 1]: nodes, the transform to coefficients, the basis."""

from __future__ import annotations

import numpy as np


def chebyshev_nodes(p: int) -> np.ndarray:
    """The p + 1 Chebyshev points of the first kind, cos(π (j + 1/2) / (p + 1))."""
    return np.cos(np.pi * (np.arange(p + 1) + 0.5) / (p + 1))


def chebyshev_transform(p: int) -> np.ndarray:
    """The (p + 1, p + 1) matrix taking values at ``chebyshev_nodes(p)`` to coefficients of T_0..T_p."""
    k = np.arange(p + 1)[:, None]
    matrix = 2.0 / (p + 1) * np.cos(np.pi * k * (np.arange(p + 1) + 0.5) / (p + 1))
    matrix[0] /= 2.0
    return matrix


def chebyshev_basis(p: int, t: np.ndarray) -> np.ndarray:
    """T_k, T_k' and T_k'' (k = 0..p) at ``t``, shape (3, len(t), p + 1), by the three-term recurrence."""
    t = np.asarray(t, dtype=np.float64).reshape(-1)
    basis = np.zeros((3, t.size, p + 1))
    basis[0, :, 0] = 1.0
    if p >= 1:
        basis[0, :, 1], basis[1, :, 1] = t, 1.0
    for k in range(1, p):
        basis[0, :, k + 1] = 2 * t * basis[0, :, k] - basis[0, :, k - 1]
        basis[1, :, k + 1] = 2 * basis[0, :, k] + 2 * t * basis[1, :, k] - basis[1, :, k - 1]
        basis[2, :, k + 1] = 4 * basis[1, :, k] + 2 * t * basis[2, :, k] - basis[2, :, k - 1]
    return basis


def values_to_coefficients(values: np.ndarray) -> np.ndarray:
    """Coefficients (cells, p+1, p+1, p+1) of tensor interpolants from their values at the nodes.

    Three matrix products in a fixed order, so the same values give the same bits.
    """
    transform = chebyshev_transform(values.shape[-1] - 1)
    out = np.einsum("ai,nijk->najk", transform, values)
    out = np.einsum("bj,najk->nabk", transform, out)
    return np.einsum("ck,nabk->nabc", transform, out)
