"""Values on a uniform grid, interpolated the way ASSET's ``InterpTable1D`` does.

ASSET's cubic table is a Hermite cubic between knots whose slopes are
fourth-order finite differences of the values (five-point, one-sided at the
two knots nearest each end). This class evaluates the same function in NumPy,
so a model's ``matrix(t)`` and its ASSET expression agree to rounding, and
builds the ASSET table for the expression.
"""

from __future__ import annotations

import numpy as np

from .._common.asset_imports import vf

# Fourth-order first derivatives from five values, in units of one step: at
# an interior knot (centred), at the first knot and at the second.
_CENTRED = np.array([1.0, -8.0, 0.0, 8.0, -1.0]) / 12.0
_FIRST = np.array([-25.0, 48.0, -36.0, 16.0, -3.0]) / 12.0
_SECOND = np.array([-3.0, -10.0, 18.0, -6.0, 1.0]) / 12.0
MINIMUM_KNOTS = 5


class CubicTable:
    """Rows of ``values`` at t = 0, step, 2 step, …, as a C¹ piecewise cubic of t."""

    def __init__(self, step: float, values: np.ndarray):
        values = np.array(values, dtype=float)
        if values.ndim != 2 or len(values) < MINIMUM_KNOTS:
            raise ValueError(f"a cubic table needs at least {MINIMUM_KNOTS} rows of values")
        self.step = float(step)
        self.values = values
        self.values.flags.writeable = False
        self.slopes = _slopes(values) / self.step  # per unit of t

    @property
    def length(self) -> float:
        """The last knot's t."""
        return self.step * (len(self.values) - 1)

    def __call__(self, t) -> np.ndarray:
        """The rows at each t of ``t`` (any shape, within [0, length]), one more axis for the columns."""
        return self._hermite(t, _hermite_basis)

    def derivative(self, t) -> np.ndarray:
        """d/dt of the rows at each t of ``t``: the cubic's own derivative."""
        return self._hermite(t, _hermite_basis_derivative)

    def _hermite(self, t, basis):
        t = np.asarray(t, dtype=float)
        knot = np.clip(np.floor(t / self.step).astype(np.int64), 0, len(self.values) - 2)
        s = (t - self.step * knot) / (self.step * (knot + 1) - self.step * knot)
        h00, h10, h01, h11 = basis(s, self.step)
        column = (...,) + (None,)
        return (h00[column] * self.values[knot] + h10[column] * self.slopes[knot]
                + h01[column] * self.values[knot + 1] + h11[column] * self.slopes[knot + 1])

    def asset_table(self):
        """The same table as ASSET's ``InterpTable1D``, silent outside its knots."""
        knots = self.step * np.arange(len(self.values), dtype=float)
        table = vf.InterpTable1D(knots, np.ascontiguousarray(self.values), axis=0, kind="cubic")
        table.WarnOutOfBounds = False
        table.ThrowOutOfBounds = False
        return table


def _hermite_basis(s, step):
    """Weights of the two values and the two slopes at s = (t − knot) / step."""
    s2, s3 = s * s, s * s * s
    return 2 * s3 - 3 * s2 + 1, (s3 - 2 * s2 + s) * step, -2 * s3 + 3 * s2, (s3 - s2) * step


def _hermite_basis_derivative(s, step):
    """d/dt of _hermite_basis."""
    s2 = s * s
    return (6 * s2 - 6 * s) / step, 3 * s2 - 4 * s + 1, (-6 * s2 + 6 * s) / step, 3 * s2 - 2 * s


def _slopes(values: np.ndarray) -> np.ndarray:
    """d(values)/d(knot index) at every knot."""
    slopes = np.empty_like(values)
    n = len(values)
    slopes[2:n - 2] = sum(weight * values[offset:n - 4 + offset] for offset, weight in enumerate(_CENTRED))
    slopes[0], slopes[1] = _FIRST @ values[:5], _SECOND @ values[:5]
    slopes[-1], slopes[-2] = -(_FIRST @ values[:-6:-1]), -(_SECOND @ values[:-6:-1])
    return slopes
