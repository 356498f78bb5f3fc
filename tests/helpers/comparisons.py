"""The tests' comparison of floating-point results as numbers (bit for bit:
compare ``tobytes()``)."""

import numpy as np


def assert_close(actual, expected, rel):
    """Every element within ``rel`` times the largest magnitude among the
    expected values; where all of them are zero, within subnormal noise."""
    expected = np.asarray(expected, dtype=float)
    scale = max(np.abs(expected).max(), 1e-300)
    np.testing.assert_allclose(actual, expected, rtol=0, atol=rel * scale)
