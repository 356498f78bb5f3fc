"""DE421's lunar principal-axis frame written offline from the de421 package, and
what SpiceRotation says where SPICE does not know a lunar PA frame."""

import math

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()

import spiceypy

import velmaris_harmonics as vh

pytest.importorskip("de421")

ARCSEC = math.pi / (180.0 * 3600.0)
YEAR = 365.25 * 86400.0
# 1905 … 2195: inside the de421 package's span, JD 2414992.5 … 2524624.5.
EPOCHS = np.linspace(-95 * YEAR, 195 * YEAR, 59)


@pytest.fixture
def de421_frame(tmp_path):
    pck, frames = vh.write_moon_pa_de421_kernels(tmp_path)
    spiceypy.furnsh([str(pck), str(frames)])
    yield pck
    spiceypy.kclear()


def angle_between(a, b):
    """The angle of the rotation a · bᵀ, from its sine and cosine (acos alone loses small angles)."""
    m = a @ b.T
    sine = math.hypot(m[2, 1] - m[1, 2], m[0, 2] - m[2, 0], m[1, 0] - m[0, 1]) / 2.0
    return math.atan2(sine, (np.trace(m) - 1.0) / 2.0)


def test_the_frame_is_where_the_iau_moon_puts_the_moon_within_the_pa_me_offset(de421_frame):
    # An independent oracle: the IAU's lunar model (pck00010's numbers) approximates the
    # mean-Earth frame, which DE421's frames kernel puts 103.9″ from the PA frame.
    angles = [angle_between(spiceypy.pxform("J2000", "MOON_PA_DE421", et), vh.IAURotation.moon(et).matrix(0.0))
              for et in EPOCHS]
    assert 80 * ARCSEC < min(angles) and max(angles) < 130 * ARCSEC, (min(angles) / ARCSEC, max(angles) / ARCSEC)


def test_the_frame_turns_at_the_moons_sidereal_rate(de421_frame):
    rates = []
    for et in EPOCHS:
        state = np.asarray(spiceypy.sxform("J2000", "MOON_PA_DE421", et))
        omega = -state[3:6, 0:3] @ state[0:3, 0:3].T  # the skew matrix of the angular velocity
        rates.append(math.hypot(omega[0, 1], omega[0, 2], omega[1, 2]))
    sidereal = 2 * math.pi / (27.321661 * 86400.0)
    assert np.allclose(rates, sidereal, rtol=0.02)


def test_the_pck_covers_the_de421_span(de421_frame):
    cover = spiceypy.pckcov(str(de421_frame), 31006)
    first, last = spiceypy.wnfetd(cover, 0)
    assert (first / 86400.0 + 2451545.0, last / 86400.0 + 2451545.0) == (2414992.5, 2524624.5)


def test_a_spice_rotation_of_the_written_frame_follows_spice(de421_frame):
    start = 8.5e8
    moon = vh.SpiceRotation("MOON_PA_DE421", "J2000", start, start + 86400.0)
    for t in (0.0, 3600.0, 51234.5, 86400.0):
        assert angle_between(moon.matrix(t), np.asarray(spiceypy.pxform("J2000", "MOON_PA_DE421", start + t))) < 1e-11


@pytest.mark.parametrize("frame, named", [("MOON_PA_DE421", True), ("MOON_PA_DE440", True),
                                          ("NOT_A_FRAME", False)])
def test_an_unknown_frame_names_the_kernels_to_load_if_lunar(frame, named):
    spiceypy.kclear()
    with pytest.raises(ValueError, match="UNKNOWNFRAME") as raised:
        vh.SpiceRotation(frame, "J2000", 8.5e8, 8.5e8 + 86400.0)
    hint = ("moon_080317.tf", "moon_pa_de421_1900-2050.bpc", "moon_pa_de440_200625.bpc",
            "write_moon_pa_de421_kernels(folder)")
    assert all(word in str(raised.value) for word in hint) == named
    assert any(word in str(raised.value) for word in hint) == named
