"""A random Earth-like model of high degree: EGM96's GM, radius and degrees 2 to 4, Kaula's rule above.

Kaula's rule puts the RMS of a fully normalised coefficient of degree n near
1e-5 / n², which is what EGM96's own coefficients do; drawn from a fixed seed,
so every run has the same model.
"""

import numpy as np

from helpers import egm96
import velmaris_harmonics as vh


def kaula_model(degree, seed=96):
    """A GravityModel of ``degree``, EGM96's published values to degree 4 and Kaula's rule above."""
    rng = np.random.default_rng(seed)
    n = np.arange(degree + 1)[:, None]
    lower = np.tri(degree + 1, dtype=bool)
    scale = 1e-5 / np.maximum(n, 1) ** 2
    C = np.where(lower, rng.standard_normal((degree + 1, degree + 1)) * scale, 0.0)
    S = np.where(lower & (n > 0) & (np.arange(degree + 1) > 0), rng.standard_normal((degree + 1, degree + 1)) * scale, 0.0)
    C[:2] = S[:2] = 0.0
    C[:5, :5], S[:5, :5] = egm96.arrays(5)
    return vh.GravityModel(f"EGM96 constants, Kaula's rule to degree {degree}", egm96.GM, egm96.REFERENCE_RADIUS,
                           degree, degree, C, S)
