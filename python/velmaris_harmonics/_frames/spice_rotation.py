"""R(t) between two SPICE frames, tabulated once and exact over a span of time."""

from __future__ import annotations

import math
from typing import Any

import numpy as np

from .._common.asset_imports import vf
from .._common.shown_as import shown_as
from .cubic_table import MINIMUM_KNOTS, CubicTable
from .lunar_kernels import unknown_lunar_frame_hint
from .rotation_matrices import Z_GENERATOR, finite
from .spice_frames import check_frame_slots

# The table of the slow part is refined until, halfway between its knots, it
# is within these of SPICE (matrix entries, and time derivatives relative to
# the largest), or until halving the step no longer halves the error: then
# what is left is SPICE's own roughness (see SpiceRotation's notes).
VALUE_TOLERANCE = 1e-12
DERIVATIVE_TOLERANCE = 1e-9
MAXIMUM_KNOTS = 1 << 20
# The table of R itself turns at most this far between knots, so that its
# cubics follow the spin to 1e-12 (the error goes as 2.6e-3 · angle⁴).
SPIN_PER_KNOT = 0.0044


@shown_as("velmaris_harmonics")
class SpiceRotation:
    """R(t), inertial axes to body axes, as SPICE has it over [start, stop].

    R(t) = ``pxform(inertial_frame, body_frame, start + t)``, with t in
    seconds from ``start``. Any pair of frames that the kernels loaded by the
    caller (``spiceypy.furnsh``) define will do: ITRF93 from NAIF's
    high-precision Earth orientation kernel, a lunar principal-axis frame
    from a binary PCK and its frames kernel, any IAU_* frame from a text PCK.

    Parameters
    ----------
    body_frame : str
        The body's SPICE frame, that of the field's coefficients; not
        inertial.
    inertial_frame : str
        The inertial SPICE frame of the positions, such as "J2000".
    start, stop : float
        Ephemeris times (TDB seconds past J2000) bounding the span; t = 0 is
        ``start``.

    Raises
    ------
    ValueError
        For non-finite times, ``stop <= start``, anything SPICE refuses (an
        unknown frame, kernels not loaded, times outside the kernels'
        coverage), and frames in each other's slots (by SPICE's frame class:
        the body frame must not be inertial, the inertial one must be),
        naming the frames and the times and keeping SPICE's own message.

    See Also
    --------
    UniformRotation.from_spice : a constant spin matched at one epoch.

    Notes
    -----
    SPICE is called here, once. R(t) = Rz(ω t) · Q(t), where ω is the body's
    mean spin about its z axis over the span and Q(t) what remains
    (precession, nutation, polar motion, librations), which varies slowly.
    Q's nine entries are sampled with ``sxform`` on a uniform grid, refined
    until its cubic matches SPICE halfway between knots. R is then tabulated
    from Q on a grid fine enough for the spin, and that table, interpolated
    by a cubic of the kind ASSET's ``InterpTable1D`` evaluates, is the
    rotation: ``matrix`` reads it in NumPy and ``matrix_expression`` in ASSET
    (a year of the Earth holds about 523,000 knots, 75 MB; at most 2^20 knots,
    about two years of the Earth). Neither calls SPICE,
    and the object pickles with its table, so workers need no kernels.

    Accuracy: within 1e-11 rad of ``pxform`` where SPICE's own rotation is
    smooth, with time derivatives within 1e-8 of ``sxform``'s, relative.
    NAIF's Earth orientation kernels are made of day-long Chebyshev records
    that do not join exactly: in 2026 consecutive records differ by up to
    3e-11 rad where they meet, and SPICE rounds the Earth's accumulated spin
    angle to about 4e-12 rad. No continuous R(t) can be closer to such a
    kernel than half its largest step; this table stays within 2.5e-11 rad.

    Outside the span, ``matrix`` raises ValueError, while the ASSET
    expression, which must never raise inside a solver, holds R at the
    nearest end, with a zero time derivative, as if the body stopped
    turning. Make the span cover every time the trajectory may take.

    Examples
    --------
    >>> import numpy as np
    >>> import spiceypy
    >>> import velmaris_harmonics as vh
    >>> spiceypy.lmpool(["BODY301_POLE_RA = ( 269.9949 0.0031 0.0 )",
    ...                  "BODY301_POLE_DEC = ( 66.5392 0.0130 0.0 )",
    ...                  "BODY301_PM = ( 38.3213 13.17635815 -1.4D-12 )"])
    >>> moon = vh.SpiceRotation("IAU_MOON", "J2000", 8.0e8, 8.0e8 + 86400.0)   # one day
    >>> moon.duration, moon.knots
    (86400.0, 54)
    >>> exact = spiceypy.pxform("J2000", "IAU_MOON", 8.0e8 + 3600.0)
    >>> bool(np.abs(moon.matrix(3600.0) - exact).max() < 1e-11)
    True
    """

    def __init__(self, body_frame: str, inertial_frame: str, start: float, stop: float) -> None:
        self.body_frame = str(body_frame)
        self.inertial_frame = str(inertial_frame)
        self.start = finite("start", start)
        self.stop = finite("stop", stop)
        check_frame_slots(self.body_frame, self.inertial_frame)
        if not self.stop > self.start:
            raise ValueError(f"stop ({self.stop!r}) must come after start ({self.start!r}) "
                             f"for the rotation from {self.inertial_frame!r} to {self.body_frame!r}")
        self.rate, remainder = _tabulate_remainder(self._sample, self.duration)
        self._table = _tabulate_rotation(self.rate, remainder)
        self._asset_table: Any = None  # ASSET's table, built where the expression is first asked for

    @property
    def duration(self) -> float:
        """stop − start, in seconds: t runs over [0, duration]."""
        return self.stop - self.start

    @property
    def knots(self) -> int:
        """How many times the table of R holds."""
        return len(self._table.values)

    def matrix(self, t: float) -> np.ndarray:
        """R(t) as an array, within the span.

        Parameters
        ----------
        t : float
            Seconds from ``start``, 0 to ``duration``.

        Returns
        -------
        numpy.ndarray, shape (3, 3)
            Inertial axes to body axes.

        Raises
        ------
        ValueError
            For t outside the span.
        """
        t = float(t)
        if not 0.0 <= t <= self.duration:
            raise ValueError(f"t = {t!r} s is outside the span of this rotation from {self.inertial_frame!r} "
                             f"to {self.body_frame!r}: 0 ... {self.duration!r} s (et {self.start!r} ... "
                             f"{self.stop!r})")
        return self._table(t).reshape(3, 3, order="F")

    def matrix_expression(self, seconds: vf.ScalarFunction | vf.Element) -> vf.VectorFunction:
        """R(t) as an ASSET expression, which never raises.

        Parameters
        ----------
        seconds : asset_asrl.VectorFunctions.ScalarFunction or Element
            Scalar ASSET expression of the time from ``start``, s.

        Returns
        -------
        asset_asrl.VectorFunctions.VectorFunction
            9 outputs, R's entries column by column (see Rotation). Outside
            the span it holds R at the nearest end (see the class notes); a
            NaN time gives R(0).
        """
        if self._asset_table is None:
            self._asset_table = self._table.asset_table()
        # Clamped so that a NaN time reads the first knot rather than no knot.
        within = vf.ifelse(seconds >= 0.0, vf.ifelse(seconds <= self.duration, seconds, self.duration), 0.0)
        return self._asset_table(within)

    def __getstate__(self):
        state = dict(self.__dict__)
        state["_asset_table"] = None  # an ASSET object; rebuilt from the table where it is needed
        return state

    def __repr__(self):
        return (f"SpiceRotation({self.body_frame!r}, {self.inertial_frame!r}, {self.start!r}, {self.stop!r}) "
                f"# {self.knots} knots")

    def _sample(self, t: np.ndarray):
        """R and dR/dt at the times t (seconds from start), from SPICE."""
        import spiceypy
        from spiceypy.utils.exceptions import SpiceyError

        try:
            transforms = np.asarray(spiceypy.sxform(self.inertial_frame, self.body_frame, self.start + t))
        except SpiceyError as error:
            raise ValueError(f"SPICE cannot rotate {self.inertial_frame!r} to {self.body_frame!r} over et "
                             f"{self.start!r} ... {self.stop!r}: {error.short} -- {error.long}"
                             f"{unknown_lunar_frame_hint(self.body_frame)}") from error
        transforms = transforms.reshape(-1, 6, 6)
        return transforms[:, 0:3, 0:3], transforms[:, 3:6, 0:3]


def _spins(angles: np.ndarray) -> np.ndarray:
    c, s = np.cos(angles), np.sin(angles)
    zero, one = np.zeros_like(angles), np.ones_like(angles)
    return np.stack([np.stack([c, s, zero], -1), np.stack([-s, c, zero], -1), np.stack([zero, zero, one], -1)], -2)


def _tabulate_rotation(rate, remainder):
    """The table of R(t) = Rz(ω t) · Q(t), with knots close enough for the spin."""
    step = remainder.step if rate == 0.0 else min(remainder.step, SPIN_PER_KNOT / abs(rate))
    intervals = max(len(remainder.values) - 1, math.ceil(remainder.length / step))
    if intervals + 1 > MAXIMUM_KNOTS:
        raise ValueError(f"a span of {remainder.length!r} s needs {intervals + 1} knots to follow the body's spin, "
                         f"more than {MAXIMUM_KNOTS}: split it into shorter spans")
    times = np.linspace(0.0, remainder.length, intervals + 1)
    rotation = _spins(rate * times) @ _matrices(remainder(times))
    return CubicTable(times[1], _column_major(rotation))


def _tabulate_remainder(sample, duration):
    """(ω, the table of Q) for R and dR/dt given by ``sample`` over [0, duration]."""
    # A first grid of a few steps per turn of the body, at least MINIMUM_KNOTS - 1.
    rotation, derivative = sample(np.array([0.0, duration]))
    rate_at_ends = [(d @ r.T)[0, 1] for r, d in zip(rotation, derivative)]  # dRz/dt Rzᵀ = ω [[0, 1], [-1, 0]]
    turning = max(abs(r) for r in rate_at_ends) * duration
    intervals = max(MINIMUM_KNOTS - 1, math.ceil(turning / (math.pi / 8)))
    times = np.linspace(0.0, duration, intervals + 1)
    rotation, derivative = sample(times)
    rate = float(np.mean([(d @ r.T)[0, 1] for r, d in zip(rotation, derivative)]))

    def remainder(times, rotation, derivative):
        """Q = Rz(−ω t) R and dQ/dt, column-major rows."""
        spins = _spins(-rate * times)
        q = spins @ rotation
        dq = spins @ derivative - rate * (Z_GENERATOR @ q)  # d/dt Rz(−ωt) = −ω Z_GENERATOR Rz(−ωt)
        return _column_major(q), _column_major(dq)

    values, _ = remainder(times, rotation, derivative)
    table = CubicTable(duration / intervals, values)
    previous_error = math.inf
    while True:
        middles = (times[:-1] + times[1:]) / 2
        rotation, derivative = sample(middles)
        exact, exact_rate = remainder(middles, rotation, derivative)
        error = np.abs(table(middles) - exact).max()
        rate_scale = max(np.abs(derivative).max(), 1e-300)
        rate_error = np.abs(table.derivative(middles) - exact_rate).max() / rate_scale
        converged = error <= VALUE_TOLERANCE and rate_error <= DERIVATIVE_TOLERANCE
        stalled = error > previous_error / 2 and rate_error <= DERIVATIVE_TOLERANCE
        if converged or stalled:
            return rate, table
        if 2 * len(times) - 1 > MAXIMUM_KNOTS:
            raise ValueError(f"the rotation cannot be tabulated within {MAXIMUM_KNOTS} knots: "
                             f"{error:.1e} from SPICE halfway between {len(times)} of them")
        merged = np.empty((2 * len(times) - 1, 9))
        merged[0::2], merged[1::2] = table.values, exact
        times = np.linspace(0.0, duration, len(merged))
        table = CubicTable(times[1], merged)
        previous_error = error


def _column_major(matrices: np.ndarray) -> np.ndarray:
    return np.ascontiguousarray(np.swapaxes(matrices, -1, -2).reshape(-1, 9))


def _matrices(column_major: np.ndarray) -> np.ndarray:
    return np.swapaxes(column_major.reshape(-1, 3, 3), -1, -2)
