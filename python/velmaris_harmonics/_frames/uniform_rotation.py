"""A body turning at a constant rate about a fixed axis: R(t), inertial axes to body-fixed axes."""

from __future__ import annotations

import math

import numpy as np

from .._common.asset_imports import vf
from .._common.shown_as import shown_as
from .rotation_matrices import Z_GENERATOR, column_major, finite, frame_rotation
from .spice_frames import check_frame_slots

# Rz(W) = I + sin W · Z_GENERATOR + (1 − cos W) · _Z_VERSINE, the frame rotation about z.
_Z_VERSINE = np.diag([-1.0, -1.0, 0.0])  # Z_GENERATOR²


@shown_as("velmaris_harmonics")
class UniformRotation:
    """A body turning at a constant rate about a fixed axis.

    R(t) = Rz(W) · Rx(90° − δ) · Rz(90° + α), W = angle_at_epoch + rate · t:
    the IAU convention, with the pole (α, δ) fixed in the inertial frame.

    Parameters
    ----------
    rate : float
        Spin rate, rad/s: zero for a frozen body, negative for a retrograde
        spin.
    angle_at_epoch : float, optional
        W at t = 0, rad: the prime meridian's angle from the node of the
        body's equator on the inertial equator.
    pole_right_ascension, pole_declination : float, optional
        α and δ of the spin pole in the inertial frame, rad; by default the
        inertial z axis (α = 0, δ = 90°).

    Raises
    ------
    ValueError
        For a value that is not finite.

    See Also
    --------
    FixedRotation : a body that does not turn, the identity by default.
    IAURotation : the IAU models with their periodic terms.
    SpiceRotation : a SPICE frame, exact over a span.

    Notes
    -----
    Frames: R(t) takes inertial coordinates (the frame of the pole's α and
    δ) to the body's axes. t counts seconds from the epoch (``epoch`` is
    None for a rotation made from its constants; ``from_spice`` sets it to
    its ephemeris time).

    ``UniformRotation(0.0)`` is not the identity: under the IAU convention
    the default pole gives R = Rz(W) · Rz(90°), a quarter turn about z at
    W = 0. For a body that does not turn, with its axes those of the
    inertial frame, use ``FixedRotation()``.

    Internally R(t) = M0 + sin θ · M1 + (1 − cos θ) · M2 with θ =
    angle_at_epoch + rate · t, which holds for both this form and that of
    ``from_spice``.

    Examples
    --------
    >>> import numpy as np
    >>> import velmaris_harmonics as vh
    >>> earth = vh.UniformRotation(7.292115e-5)
    >>> float(earth.angle(86164.1))                 # one sidereal day: a whole turn
    6.2831...
    >>> vh.UniformRotation(0.0).matrix(0.0).round(12)  # Rz(90°), not the identity
    array([[ 0.,  1.,  0.],
           [-1.,  0.,  0.],
           [ 0.,  0.,  1.]])
    """

    def __init__(self, rate: float, angle_at_epoch: float = 0.0,
                 pole_right_ascension: float = 0.0, pole_declination: float = math.pi / 2) -> None:
        rate = finite("rate", rate)
        angle_at_epoch = finite("angle_at_epoch", angle_at_epoch)
        ra = finite("pole_right_ascension", pole_right_ascension)
        dec = finite("pole_declination", pole_declination)
        pole_to_z = frame_rotation(0, math.pi / 2 - dec) @ frame_rotation(2, math.pi / 2 + ra)
        self._hold(rate, angle_at_epoch, ra, dec, None, (pole_to_z, Z_GENERATOR @ pole_to_z, _Z_VERSINE @ pole_to_z))

    def _hold(self, rate, angle_at_epoch, pole_right_ascension, pole_declination, epoch, terms):
        """Set every attribute, once: R(t) = M0 + sin θ · M1 + (1 − cos θ) · M2 with ``terms`` = (M0, M1, M2)."""
        self.rate = rate
        self.angle_at_epoch = angle_at_epoch
        self.pole_right_ascension = pole_right_ascension
        self.pole_declination = pole_declination
        self.epoch = epoch
        self._terms = terms

    @classmethod
    def from_spice(cls, body_frame: str, inertial_frame: str, et: float) -> "UniformRotation":
        """The uniform rotation that matches SPICE's at ephemeris time ``et``.

        Parameters
        ----------
        body_frame : str
            The body's SPICE frame (that of the model's coefficients): not
            inertial.
        inertial_frame : str
            The inertial SPICE frame of the positions, such as "J2000".
        et : float
            Ephemeris time (TDB seconds past J2000): the rotation's epoch,
            from which t counts.

        Returns
        -------
        UniformRotation
            R(t) = R(et) · Rot(ω̂, −|ω| t), a turn about ω's own axis (which
            for a real body is not exactly its z axis), with R(et) and the
            angular velocity ω from ``sxform(inertial_frame, body_frame, et)``.

        Raises
        ------
        ValueError
            For a non-finite ``et``, for frames in each other's slots (by
            SPICE's frame class), and for anything SPICE refuses (an unknown
            frame, missing kernels), with SPICE's own message.

        Notes
        -----
        The kernels that define the frames are the caller's, loaded with
        ``spiceypy.furnsh`` (or ``lmpool``) before the call. Away from
        ``et`` the rotation drifts from SPICE's as the real body's pole and
        spin vary; SpiceRotation follows them over a span.

        Examples
        --------
        >>> import numpy as np
        >>> import spiceypy
        >>> import velmaris_harmonics as vh
        >>> spiceypy.lmpool(["BODY301_POLE_RA = ( 269.9949 0.0031 0.0 )",
        ...                  "BODY301_POLE_DEC = ( 66.5392 0.0130 0.0 )",
        ...                  "BODY301_PM = ( 38.3213 13.17635815 -1.4D-12 )"])
        >>> moon = vh.UniformRotation.from_spice("IAU_MOON", "J2000", 8.0e8)
        >>> moon.epoch, float(moon.rate)                   # rad/s
        (800000000.0, 2.66169946...e-06)
        >>> bool(np.allclose(moon.matrix(0.0), spiceypy.pxform("J2000", "IAU_MOON", 8.0e8), atol=1e-15))
        True
        """
        import spiceypy
        from spiceypy.utils.exceptions import SpiceyError

        et = finite("et", et)
        check_frame_slots(body_frame, inertial_frame)
        try:
            transform = np.array(spiceypy.sxform(inertial_frame, body_frame, et))
        except SpiceyError as error:
            raise ValueError(f"SPICE cannot rotate {inertial_frame!r} to {body_frame!r} "
                             f"at et {et!r}: {error.short} -- {error.long}") from error
        at_epoch, rate_of_change = transform[0:3, 0:3], transform[3:6, 0:3]
        # dR/dt = −R [ω×], with ω in inertial axes.
        skew = -at_epoch.T @ rate_of_change
        omega = 0.5 * np.array([skew[2, 1] - skew[1, 2], skew[0, 2] - skew[2, 0], skew[1, 0] - skew[0, 1]])
        rate = float(np.linalg.norm(omega))
        axis = omega / rate if rate > 0 else np.array([0.0, 0.0, 1.0])
        cross = np.array([[0.0, -axis[2], axis[1]], [axis[2], 0.0, -axis[0]], [-axis[1], axis[0], 0.0]])

        # Rot(ω̂, −θ) = I − sin θ [ω̂×] + (1 − cos θ) [ω̂×]².
        rotation = cls.__new__(cls)
        rotation._hold(rate, 0.0, math.atan2(axis[1], axis[0]), math.asin(max(-1.0, min(1.0, axis[2]))), et,
                       (at_epoch, -at_epoch @ cross, at_epoch @ cross @ cross))
        return rotation

    def angle(self, t: float) -> float:
        """The angle turned, θ(t) = angle_at_epoch + rate · t.

        Parameters
        ----------
        t : float
            Seconds from the epoch.

        Returns
        -------
        float
            θ in radians, not reduced to one turn.
        """
        return self.angle_at_epoch + self.rate * t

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
        theta = self.angle(float(t))
        m0, m1, m2 = self._terms
        return m0 + math.sin(theta) * m1 + (1.0 - math.cos(theta)) * m2

    def matrix_expression(self, seconds: vf.ScalarFunction | vf.Element) -> vf.VectorFunction:
        """R(t) as an ASSET expression.

        Parameters
        ----------
        seconds : asset_asrl.VectorFunctions.ScalarFunction or Element
            Scalar ASSET expression of the time from the epoch, s.

        Returns
        -------
        asset_asrl.VectorFunctions.VectorFunction
            9 outputs, R's entries column by column:
            ``asset_asrl.VectorFunctions.ColMatrix(R, 3, 3)`` makes it a
            matrix (``RowMatrix`` its transpose).
        """
        theta = seconds * self.rate + self.angle_at_epoch
        m0, m1, m2 = (column_major(m) for m in self._terms)
        return vf.sin(theta) * m1 + (1.0 - vf.cos(theta)) * m2 + m0

    def __repr__(self):
        return (f"UniformRotation(rate={self.rate!r}, angle_at_epoch={self.angle_at_epoch!r}, "
                f"pole_right_ascension={self.pole_right_ascension!r}, "
                f"pole_declination={self.pole_declination!r}, epoch={self.epoch!r})")
