"""Conversion of unnormalised coefficients to the fully normalised (geodetic) form."""

from __future__ import annotations

from decimal import Context, Decimal

import numpy as np

# Wide exponents and a few guard digits: the factors of high degree and order
# lie far outside the double range, their products with C do not.
_CONTEXT = Context(prec=34, Emin=-999_999, Emax=999_999)

ICGEM_NORM_WORDS = {"fully_normalized": "fully_normalised", "unnormalized": "unnormalised"}
"""The ICGEM ``norm`` keyword's words, and the package's name for each."""


def normalise_in_place(C: np.ndarray, S: np.ndarray) -> None:
    """Turn unnormalised C and S (lower triangle) into fully normalised ones.

    C̄nm = Cnm · sqrt((n + m)! / ((2 - δm0)(2n + 1)(n - m)!)), and likewise S.
    The factorial ratio is kept as an exact integer and each product is formed
    in decimal arithmetic, so a factor beyond the double range still meets its
    tiny coefficient.
    """
    size = C.shape[0]
    for m in range(size):
        weight = 1 if m == 0 else 2
        ratio = 1  # (n + m)! / (n - m)! at n = m, i.e. (2m)!
        for k in range(1, 2 * m + 1):
            ratio *= k
        for n in range(m, size):
            if n > m:
                ratio = ratio * (n + m) // (n - m)
            if C[n, m] == 0.0 and S[n, m] == 0.0:
                continue
            factor = _CONTEXT.sqrt(_CONTEXT.divide(Decimal(ratio), Decimal(weight * (2 * n + 1))))
            C[n, m] = float(_CONTEXT.multiply(Decimal(C[n, m]), factor))
            S[n, m] = float(_CONTEXT.multiply(Decimal(S[n, m]), factor))
