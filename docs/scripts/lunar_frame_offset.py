"""How far apart the Moon's principal-axis and mean-Earth frames are.

DE421's frames kernel (NAIF's ``moon_080317.tf``) defines MOON_ME_DE421 from
MOON_PA_DE421 by three fixed rotations, the angles of Williams et al. (2008),
"DE421 Lunar Orbit, Physical Librations, and Surface Coordinates", JPL IOM
335-JW,DB,WF-20080314-001: 67.92″ about z, 78.56″ about y, 0.30″ about x
(``TKFRAME_31007_ANGLES``, axes 3, 2, 1). This script composes them, gives
the single angle between the frames and what it moves a point of the lunar
surface (mean radius 1737.4 km, IAU report 2015). Then it measures, over
1905 … 2195, the angle between the IAU's lunar model
(``IAURotation.moon``, SPICE's ``IAU_MOON``) and DE421's PA frame as
``write_moon_pa_de421_kernels`` writes it from the de421 package.

    .venv-docs/bin/python docs/scripts/lunar_frame_offset.py

Prints a Markdown table. ``--quick`` is accepted and changes nothing: it
takes a second.
"""

import argparse
import math
import tempfile

import numpy as np
import spiceypy

import velmaris_harmonics as vh

ARCSEC = math.pi / (180.0 * 3600.0)
PA_TO_ME_ARCSEC = {"z": 67.92, "y": 78.56, "x": 0.30}
MOON_MEAN_RADIUS_M = 1737.4e3


def axis_rotation(axis, angle):
    """The frame rotation about one axis (SPICE's convention: rotating the axes by angle)."""
    c, s = math.cos(angle), math.sin(angle)
    i, j = {"x": (1, 2), "y": (2, 0), "z": (0, 1)}[axis]
    m = np.eye(3)
    m[i, i], m[i, j], m[j, i], m[j, j] = c, s, -s, c
    return m


def pa_to_me():
    """The matrix from PA to ME coordinates: z first, then y, then x."""
    a = PA_TO_ME_ARCSEC
    return (axis_rotation("x", a["x"] * ARCSEC) @ axis_rotation("y", a["y"] * ARCSEC)
            @ axis_rotation("z", a["z"] * ARCSEC))


def rotation_angle(m):
    """The angle of the rotation m, from its sine and cosine."""
    sine = math.hypot(m[2, 1] - m[1, 2], m[0, 2] - m[2, 0], m[1, 0] - m[0, 1]) / 2.0
    return math.atan2(sine, (np.trace(m) - 1.0) / 2.0)


def iau_against_pa(epochs):
    """Angles between IAURotation.moon and MOON_PA_DE421 at the epochs (TDB seconds past J2000)."""
    with tempfile.TemporaryDirectory() as folder:
        pck, frames = vh.write_moon_pa_de421_kernels(folder)
        spiceypy.furnsh([str(pck), str(frames)])
        angles = [rotation_angle(np.asarray(spiceypy.pxform("J2000", "MOON_PA_DE421", et))
                                 @ vh.IAURotation.moon(et).matrix(0.0).T) for et in epochs]
        spiceypy.unload([str(pck), str(frames)])
    return np.array(angles)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quick", action="store_true")
    parser.parse_args()
    m = pa_to_me()
    angle = rotation_angle(m)
    print("| quantity | value |")
    print("|---|---:|")
    print(f"| angle between MOON_PA_DE421 and MOON_ME_DE421 | {angle / ARCSEC:.1f}″ |")
    print(f"| at the lunar surface (R = {MOON_MEAN_RADIUS_M / 1e3:.1f} km) | {angle * MOON_MEAN_RADIUS_M:.0f} m |")
    year = 365.25 * 86400.0
    iau = iau_against_pa(np.linspace(-95 * year, 195 * year, 291))
    print(f"| IAURotation.moon against MOON_PA_DE421, 1905-2195 | {iau.min() / ARCSEC:.1f}″ … {iau.max() / ARCSEC:.1f}″ |")
    print(f"| the same at the lunar surface | {iau.min() * MOON_MEAN_RADIUS_M:.0f} … {iau.max() * MOON_MEAN_RADIUS_M:.0f} m |")


if __name__ == "__main__":
    main()
