"""The acceleration of a degree-2 field written in ASSET's own expression
language, from the closed forms of its five terms: an oracle that ASSET
evaluates with its own arithmetic, also in its vectorised paths.

With every degree-2 term U = x'Qx / r^5 for one symmetric Q, so that
grad U = 2 Q x / r^5 - 5 (x'Qx) x / r^7.
"""

import numpy as np

SQ5, SQ15 = np.sqrt(5.0), np.sqrt(15.0)


def quadratic_form(C, S):
    """Q of the degree-2 terms of fully normalised coefficients C, S."""
    c20, c21, c22, s21, s22 = C[2, 0], C[2, 1], C[2, 2], S[2, 1], S[2, 2]
    return np.array([
        [-SQ5 / 2 * c20 + SQ15 / 2 * c22, SQ15 / 2 * s22, SQ15 / 2 * c21],
        [SQ15 / 2 * s22, -SQ5 / 2 * c20 - SQ15 / 2 * c22, SQ15 / 2 * s21],
        [SQ15 / 2 * c21, SQ15 / 2 * s21, SQ5 * c20],
    ])


def degree_two_acceleration(C, S, position):
    """ASSET expression of grad U at `position`, any 3-vector expression."""
    import asset_asrl.VectorFunctions as vf

    Q = quadratic_form(C, S)
    x = [position[i] for i in range(3)]
    Qx = [x[0] * Q[i, 0] + x[1] * Q[i, 1] + x[2] * Q[i, 2] for i in range(3)]
    xQx = x[0] * Qx[0] + x[1] * Qx[1] + x[2] * Qx[2]
    r2 = position.squared_norm()
    inverse_r5, inverse_r7 = r2 ** (-2.5), r2 ** (-3.5)
    return vf.stack([2.0 * Qx[i] * inverse_r5 - 5.0 * xQx * x[i] * inverse_r7
                     for i in range(3)])
