"""A field whose acceleration vanishes at a known point."""

import numpy as np

EQUILIBRIUM_HEIGHT = 2.0


def equilibrium_field():
    """Only C(2,0) = 1 and C(3,0): on the polar axis the acceleration is
    -(3 sqrt5 C20 / z^4 + 4 sqrt7 C30 / z^5) e_z, which this C(3,0) makes
    vanish at z = 2; the Jacobian there is diag(3, 3, -6) sqrt5 / (2 z^5),
    so the root is isolated."""
    C = np.zeros((4, 4))
    C[2, 0] = 1.0
    C[3, 0] = -3 * np.sqrt(5) * EQUILIBRIUM_HEIGHT / (4 * np.sqrt(7))
    return C, np.zeros((4, 4)), 3, 0
