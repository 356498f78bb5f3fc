"""What the rotations made from SPICE ask of the frames they are given."""

from __future__ import annotations

_INERTIAL_CLASS = 1  # SPICE's frame class of inertial frames (J2000, ECLIPJ2000, ...)


def check_frame_slots(body_frame: str, inertial_frame: str) -> None:
    """Refuses an inertial frame as the body's, and a non-inertial one as the inertial frame.

    Swapped frames would give Rᵀ for R without a word. Frames SPICE does not
    know are left to SPICE's own error, raised where the rotation is sampled.
    """
    import spiceypy

    for label, frame, inertial in (("body_frame", body_frame, False), ("inertial_frame", inertial_frame, True)):
        code = spiceypy.namfrm(frame)
        if code == 0:
            continue
        is_inertial = spiceypy.frinfo(code)[1] == _INERTIAL_CLASS
        if is_inertial != inertial:
            what = "an inertial frame" if inertial else "the body's own (non-inertial) frame"
            found = "inertial" if is_inertial else "not inertial"
            raise ValueError(f"{label} must be {what}, and SPICE's {frame!r} is {found}: are the frames "
                             f"swapped? (body_frame {body_frame!r}, inertial_frame {inertial_frame!r})")
