"""The IAU working group's rotation models, periodic terms included.

The pole's right ascension α and declination δ and the prime meridian's angle
W are polynomials in time plus sums of sines and cosines of angles linear in
time, so R(t) = Rz(W) · Rx(90° − δ) · Rz(90° + α) stays an ASSET expression of
time that ASSET differentiates exactly.
"""

from __future__ import annotations

import math
from typing import Any, Sequence

import numpy as np

from .._common.asset_imports import vf
from .._common.shown_as import shown_as
from .rotation_matrices import finite, frame_rotation

SECONDS_PER_DAY = 86400.0
SECONDS_PER_CENTURY = 36525.0 * SECONDS_PER_DAY

# The Moon in the IAU working group's 2009 report (Archinal et al. 2011), as
# NAIF's pck00010 and pck00011 give it: degrees, per Julian century (α, δ, the
# angles E1 … E13) or per day (W), from J2000 TDB.
_MOON: dict[str, Any] = dict(
    right_ascension=(269.9949, 0.0031, 0.0),
    declination=(66.5392, 0.0130, 0.0),
    prime_meridian=(38.3213, 13.17635815, -1.4e-12),
    periodic_angles=((125.045, -1935.5364525), (250.089, -3871.072905), (260.008, 475263.3328725),
                     (176.625, 487269.629985), (357.529, 35999.0509575), (311.589, 964468.49931),
                     (134.963, 477198.869325), (276.617, 12006.300765), (34.226, 63863.5132425),
                     (15.134, -5806.6093575), (119.743, 131.84064), (239.961, 6003.1503825),
                     (25.053, 473327.79642)),
    right_ascension_sines=(-3.8787, -0.1204, 0.0700, -0.0172, 0.0, 0.0072, 0.0, 0.0, 0.0, -0.0052,
                           0.0, 0.0, 0.0043),
    declination_cosines=(1.5419, 0.0239, -0.0278, 0.0068, 0.0, -0.0029, 0.0009, 0.0, 0.0, 0.0008,
                         0.0, 0.0, -0.0009),
    prime_meridian_sines=(3.5610, 0.1208, -0.0642, 0.0158, 0.0252, -0.0066, -0.0047, -0.0046,
                          0.0028, 0.0052, 0.0040, 0.0019, -0.0044),
)


class _Angle:
    """c0 + c1 u + c2 u² + Σ a_k f(E_k), in radians, about the epoch.

    u counts from the epoch in the polynomial's own unit (days or centuries);
    the constant holds the value at the epoch, reduced to one turn, so that
    the expression keeps its precision decades from J2000.
    """

    def __init__(self, polynomial, unit_seconds, at_epoch_units, terms, function):
        c0, c1, c2 = (math.radians(finite("rotation constant", c)) for c in polynomial)
        u0 = at_epoch_units
        self.constant = math.remainder(c0 + c1 * u0 + c2 * u0 * u0, 2 * math.pi)
        self.linear = (c1 + 2 * c2 * u0) / unit_seconds
        self.quadratic = c2 / unit_seconds**2
        self.terms = terms  # (amplitude, index into the periodic angles)
        self.function = function  # "sin" or "cos"

    def value(self, t, periodic):
        total = self.constant + self.linear * t + self.quadratic * t * t
        f = math.sin if self.function == "sin" else math.cos
        return total + sum(a * f(periodic[k]) for a, k in self.terms)

    def expression(self, seconds, periodic):
        total = seconds * self.linear + self.constant
        if self.quadratic != 0.0:
            total = total + seconds * seconds * self.quadratic
        f = vf.sin if self.function == "sin" else vf.cos
        for a, k in self.terms:
            total = total + f(periodic[k]) * a
        return total


@shown_as("velmaris_harmonics")
class IAURotation:
    """R(t) = Rz(W) · Rx(90° − δ) · Rz(90° + α) with the IAU's polynomial and periodic terms.

    Parameters
    ----------
    epoch : float
        Ephemeris time (TDB seconds past J2000) from which t, in seconds, is
        counted.
    right_ascension, declination : sequence of float
        α0, α1, α2 and δ0, δ1, δ2 in degrees and Julian centuries from J2000
        (up to 3 coefficients; missing ones are zero).
    prime_meridian : sequence of float
        W0, W1, W2 in degrees and days from J2000.
    periodic_angles : sequence of (float, float), optional
        (E_k0, E_k1) of each periodic angle E_k = E_k0 + E_k1 T, degrees and
        Julian centuries.
    right_ascension_sines, declination_cosines, prime_meridian_sines : sequence of float, optional
        Amplitudes a_k, d_k, w_k in degrees, one per periodic angle (fewer
        leave the rest zero).

    Raises
    ------
    ValueError
        For a non-finite value, more than 3 polynomial coefficients, or more
        amplitudes than periodic angles.

    See Also
    --------
    IAURotation.moon : the Moon's model.

    Notes
    -----
    The working group's units and forms, from J2000 TDB::

        α = α0 + α1 T + α2 T² + Σ a_k sin E_k,   E_k = E_k0 + E_k1 T,
        δ = δ0 + δ1 T + δ2 T² + Σ d_k cos E_k,
        W = W0 + W1 d + W2 d² + Σ w_k sin E_k.

    Frames: R(t) takes coordinates in the ICRF/J2000 frame of the IAU's
    poles to the body's IAU frame (SPICE's IAU_* frames). The expression
    keeps its precision decades from J2000: each angle is held about the
    epoch.

    Examples
    --------
    >>> import velmaris_harmonics as vh
    >>> mars = vh.IAURotation(0.0, right_ascension=(317.68143, -0.1061), declination=(52.88650, -0.0609),
    ...                       prime_meridian=(176.630, 350.89198226))
    >>> mars.matrix(3600.0).shape
    (3, 3)
    """

    def __init__(self, epoch: float, right_ascension: Sequence[float], declination: Sequence[float],
                 prime_meridian: Sequence[float], periodic_angles: Sequence[Sequence[float]] = (),
                 right_ascension_sines: Sequence[float] = (), declination_cosines: Sequence[float] = (),
                 prime_meridian_sines: Sequence[float] = ()) -> None:
        self.epoch = finite("epoch", epoch)
        centuries = self.epoch / SECONDS_PER_CENTURY
        days = self.epoch / SECONDS_PER_DAY
        for label, amplitudes in (("right_ascension_sines", right_ascension_sines),
                                  ("declination_cosines", declination_cosines),
                                  ("prime_meridian_sines", prime_meridian_sines)):
            if len(amplitudes) > len(periodic_angles):
                raise ValueError(f"{label} has {len(amplitudes)} amplitudes for "
                                 f"{len(periodic_angles)} periodic angles")
        self._periodic = [_Angle((e0, e1, 0.0), SECONDS_PER_CENTURY, centuries, (), "sin")
                          for e0, e1 in periodic_angles]

        def terms(amplitudes):
            return tuple((math.radians(finite("amplitude", a)), k)
                         for k, a in enumerate(amplitudes) if a != 0.0)

        def polynomial(label, coefficients):
            coefficients = tuple(coefficients) + (0.0,) * (3 - len(coefficients))
            if len(coefficients) != 3:
                raise ValueError(f"{label} takes up to 3 polynomial coefficients, not {len(coefficients)}")
            return coefficients

        self._right_ascension = _Angle(polynomial("right_ascension", right_ascension),
                                       SECONDS_PER_CENTURY, centuries, terms(right_ascension_sines), "sin")
        self._declination = _Angle(polynomial("declination", declination),
                                   SECONDS_PER_CENTURY, centuries, terms(declination_cosines), "cos")
        self._prime_meridian = _Angle(polynomial("prime_meridian", prime_meridian),
                                      SECONDS_PER_DAY, days, terms(prime_meridian_sines), "sin")

    @classmethod
    def moon(cls, epoch: float) -> "IAURotation":
        """The Moon's IAU model (2009 report; SPICE's IAU_MOON frame from J2000).

        Parameters
        ----------
        epoch : float
            Ephemeris time (TDB seconds past J2000) from which t counts.

        Returns
        -------
        IAURotation
            The model with its 13 periodic terms.

        Notes
        -----
        Its body axes are the IAU's mean-Earth/polar-axis approximation.
        Lunar gravity models from GRAIL are given in the principal-axis frame
        of a JPL ephemeris (DE421, DE430 or DE440); DE421's is 93″ to 116″
        from this one over 1905-2195, 780 to 970 m at the surface
        (docs/scripts/lunar_frame_offset.py). For them use SpiceRotation
        with that ephemeris's MOON_PA frame (write_moon_pa_de421_kernels
        writes DE421's offline): a uniform rotation matched to it at one
        instant misses the physical librations.

        Examples
        --------
        >>> import velmaris_harmonics as vh
        >>> import math
        >>> w, tilt, node = vh.IAURotation.moon(0.0).angles(0.0)   # radians, at J2000
        >>> round(90 - math.degrees(tilt), 2)                      # the pole's declination, degrees
        65.64
        """
        return cls(epoch, **_MOON)

    def angles(self, t: float) -> tuple[float, float, float]:
        """The three Euler angles at t.

        Parameters
        ----------
        t : float
            Seconds from the epoch.

        Returns
        -------
        tuple of float
            (W, 90° − δ, 90° + α) in radians.
        """
        t = float(t)
        periodic = [angle.value(t, ()) for angle in self._periodic]
        return (self._prime_meridian.value(t, periodic),
                math.pi / 2 - self._declination.value(t, periodic),
                math.pi / 2 + self._right_ascension.value(t, periodic))

    def matrix(self, t: float) -> np.ndarray:
        """R(t) as an array.

        Parameters
        ----------
        t : float
            Seconds from the epoch.

        Returns
        -------
        numpy.ndarray, shape (3, 3)
            Inertial axes to body axes.
        """
        w, tilt, node = self.angles(t)
        return frame_rotation(2, w) @ frame_rotation(0, tilt) @ frame_rotation(2, node)

    def matrix_expression(self, seconds: vf.ScalarFunction | vf.Element) -> vf.VectorFunction:
        """R(t) as an ASSET expression, exactly differentiable in time.

        Parameters
        ----------
        seconds : asset_asrl.VectorFunctions.ScalarFunction or Element
            Scalar ASSET expression of the time from the epoch, s.

        Returns
        -------
        asset_asrl.VectorFunctions.VectorFunction
            9 outputs, R's entries column by column (see Rotation).
        """
        periodic = [angle.expression(seconds, ()) for angle in self._periodic]
        angles = vf.stack([self._prime_meridian.expression(seconds, periodic),
                           -self._declination.expression(seconds, periodic) + math.pi / 2,
                           self._right_ascension.expression(seconds, periodic) + math.pi / 2])
        return _euler_313().eval(angles)


def _euler_313():
    """Rz(a) · Rx(b) · Rz(c) of the arguments (a, b, c), column-major."""
    angles = vf.Arguments(3)
    ca, sa = vf.cos(angles[0]), vf.sin(angles[0])
    cb, sb = vf.cos(angles[1]), vf.sin(angles[1])
    cc, sc = vf.cos(angles[2]), vf.sin(angles[2])
    return vf.stack([ca * cc - sa * cb * sc, -sa * cc - ca * cb * sc, sb * sc,
                     ca * sc + sa * cb * cc, -sa * sc + ca * cb * cc, -sb * cc,
                     sa * sb, ca * sb, cb])
