"""A body turning at a constant rate about a fixed axis: R(t), inertial axes to body-fixed axes."""

from __future__ import annotations

import math

import numpy as np

from ._asset_imports import vf
from ._rotation_matrices import column_major, finite, frame_rotation
from ._spice_frames import check_frame_slots

# Rz(W) = I + sin W · _Z_SINE + (1 − cos W) · _Z_VERSINE, the frame rotation about z.
_Z_SINE = np.array([[0.0, 1.0, 0.0], [-1.0, 0.0, 0.0], [0.0, 0.0, 0.0]])
_Z_VERSINE = np.diag([-1.0, -1.0, 0.0])


class UniformRotation:
    """A body turning at a constant rate about a fixed axis.

    R(t) = Rz(W) · Rx(90° − δ) · Rz(90° + α), W = angle_at_epoch + rate · t,
    the IAU convention with the pole (α, δ) fixed in the inertial frame. Units
    are SI: rate in rad/s, angles in radians, t in seconds from the epoch. A
    zero rate is a frozen body, a negative one a retrograde spin.

    ``UniformRotation.from_spice`` gives the rotation that matches a SPICE
    frame and its angular velocity at one epoch.

    Internally R(t) = M0 + sin θ · M1 + (1 − cos θ) · M2 with θ = angle_at_epoch
    + rate · t, which holds for both forms and gives R at the epoch itself when
    θ(0) = 0.
    """

    def __init__(self, rate: float, angle_at_epoch: float = 0.0,
                 pole_right_ascension: float = 0.0, pole_declination: float = math.pi / 2) -> None:
        rate = finite("rate", rate)
        angle_at_epoch = finite("angle_at_epoch", angle_at_epoch)
        ra = finite("pole_right_ascension", pole_right_ascension)
        dec = finite("pole_declination", pole_declination)
        pole_to_z = frame_rotation(0, math.pi / 2 - dec) @ frame_rotation(2, math.pi / 2 + ra)
        self._hold(rate, angle_at_epoch, ra, dec, None, (pole_to_z, _Z_SINE @ pole_to_z, _Z_VERSINE @ pole_to_z))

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

        R(et) and the angular velocity ω come from ``sxform(inertial_frame,
        body_frame, et)``; then R(t) = R(et) · Rot(ω̂, −|ω| t), a turn about ω's
        own axis (which for a real body is not exactly its z axis). Its epoch
        is ``et``: t counts seconds from it. The kernels that define the frames
        are the caller's, loaded with ``spiceypy.furnsh`` before the call.

        Raises ValueError for a non-finite ``et``, for frames in each other's
        slots (by SPICE's frame class), and for anything SPICE refuses (an
        unknown frame, missing kernels), with SPICE's own message.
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
        """θ(t) = angle_at_epoch + rate · t, t in seconds from the epoch."""
        return self.angle_at_epoch + self.rate * t

    def matrix(self, t: float) -> np.ndarray:
        """R(t) as a 3 × 3 array, t in seconds from the epoch."""
        theta = self.angle(float(t))
        m0, m1, m2 = self._terms
        return m0 + math.sin(theta) * m1 + (1.0 - math.cos(theta)) * m2

    def matrix_expression(self, seconds: vf.ScalarFunction | vf.Element) -> vf.VectorFunction:
        """R(t) as an ASSET expression: 9 outputs, column-major.

        ``seconds`` is an ASSET scalar expression of the time from the epoch in
        seconds. ``asset_asrl.VectorFunctions.ColMatrix(R, 3, 3)`` makes it a
        matrix (``RowMatrix`` its transpose).
        """
        theta = seconds * self.rate + self.angle_at_epoch
        m0, m1, m2 = (column_major(m) for m in self._terms)
        return vf.sin(theta) * m1 + (1.0 - vf.cos(theta)) * m2 + m0

    def __repr__(self):
        return (f"UniformRotation(rate={self.rate!r}, angle_at_epoch={self.angle_at_epoch!r}, "
                f"pole_right_ascension={self.pole_right_ascension!r}, "
                f"pole_declination={self.pole_declination!r}, epoch={self.epoch!r})")
