"""Rotation models against SPICE: its Euler matrices, its frames and its errors."""

import math

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()

import asset_asrl.VectorFunctions as vf
import spiceypy

import velmaris_harmonics as vh

EARTH_RATE = 7.292115e-5  # rad/s
ARCSEC = math.pi / (180 * 3600)
HOUR, DAY = 3600.0, 86400.0


def turned_by(a, b):
    """The angle of the rotation between two rotation matrices."""
    skew = a @ b.T
    return math.asin(min(1.0, 0.5 * np.linalg.norm([skew[2, 1] - skew[1, 2], skew[0, 2] - skew[2, 0],
                                                     skew[1, 0] - skew[0, 1]])))


@pytest.mark.parametrize("rate, angle, ra, dec", [
    (EARTH_RATE, 0.0, 0.0, math.pi / 2),          # the Earth's defaults
    (1.06e-5, 2.1, math.radians(317.68), math.radians(52.89)),  # a Mars-like pole
    (-3.0e-4, -0.7, 4.0, -1.2),                   # retrograde, southern pole
    (0.0, 1.3, 0.5, 0.3),                         # frozen
])
def test_uniform_rotation_is_the_iau_euler_sequence(rate, angle, ra, dec):
    rotation = vh.UniformRotation(rate, angle, ra, dec)
    for t in (0.0, 1.0, 5000.0, -2.0e5):
        w = angle + rate * t
        expected = np.array(spiceypy.eul2m(w, math.pi / 2 - dec, math.pi / 2 + ra, 3, 1, 3))
        np.testing.assert_allclose(rotation.matrix(t), expected, rtol=0, atol=2e-15)
        pole = np.array([math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec)])
        np.testing.assert_allclose(rotation.matrix(t) @ pole, [0, 0, 1], rtol=0, atol=2e-15)


@pytest.mark.parametrize("make", [
    lambda: vh.UniformRotation(EARTH_RATE, 0.4, 1.0, 0.2),
    lambda: vh.IAURotation.moon(8.5e8),
    lambda: vh.FixedRotation(spiceypy.eul2m(0.3, 1.1, -2.0, 3, 1, 3)),
], ids=["uniform", "moon", "fixed"])
def test_matrix_expression_is_the_matrix_and_its_time_derivative(make):
    rotation = make()
    expression = rotation.matrix_expression(vf.Arguments(1)[0])
    for t in (0.0, 777.0, 3.0e6):
        np.testing.assert_allclose(expression.compute(np.array([t])),
                                   rotation.matrix(t).flatten(order="F"), rtol=0, atol=4e-15)
        step = 0.5  # the angle's rounding at t ~ 1e6 s limits the difference to ~1e-9
        difference = (rotation.matrix(t + step) - rotation.matrix(t - step)) / (2 * step)
        np.testing.assert_allclose(expression.jacobian(np.array([t]))[:, 0], difference.flatten(order="F"),
                                   rtol=0, atol=1e-8 * np.abs(difference).max())


@pytest.mark.parametrize("arguments, label", [
    ((math.nan,), "rate"), ((math.inf,), "rate"), ((1e-4, math.nan), "angle_at_epoch"),
    ((1e-4, 0.0, -math.inf), "pole_right_ascension"), ((1e-4, 0.0, 0.0, math.nan), "pole_declination"),
])
def test_non_finite_uniform_rotation_is_refused(arguments, label):
    with pytest.raises(ValueError, match=f"^{label} must be finite, not"):
        vh.UniformRotation(*arguments)


def test_spice_rotation_matches_pxform_and_angular_velocity_at_its_epoch(epoch):
    rotation = vh.UniformRotation.from_spice("ITRF93", "J2000", epoch)
    assert rotation.epoch == epoch
    np.testing.assert_allclose(rotation.matrix(0.0), spiceypy.pxform("J2000", "ITRF93", epoch),
                               rtol=0, atol=1e-12)
    transform = np.array(spiceypy.sxform("J2000", "ITRF93", epoch))
    step = 1.0
    derivative = (rotation.matrix(step) - rotation.matrix(-step)) / (2 * step)
    np.testing.assert_allclose(derivative, transform[3:6, 0:3], rtol=0, atol=1e-9 * EARTH_RATE)
    exact = rotation.matrix_expression(vf.Arguments(1)[0]).jacobian(np.zeros(1))[:, 0]
    np.testing.assert_allclose(exact, transform[3:6, 0:3].flatten(order="F"), rtol=0, atol=1e-12 * EARTH_RATE)
    assert rotation.rate == pytest.approx(EARTH_RATE, rel=1e-6)
    # The spin axis is near the pole, not on it: polar motion and precession.
    assert 0 < math.pi / 2 - rotation.pole_declination < math.radians(1.0)


def test_spice_rotation_drifts_from_pxform_slowly(epoch):
    rotation = vh.UniformRotation.from_spice("ITRF93", "J2000", epoch)
    # Measured 0.0005", 0.09" and 0.38": precession, nutation and polar motion.
    for t, bound in ((HOUR, 0.005), (DAY, 0.2), (7 * DAY, 0.8)):
        truth = np.array(spiceypy.pxform("J2000", "ITRF93", epoch + t))
        assert turned_by(rotation.matrix(t), truth) < bound * ARCSEC


def test_moon_model_is_spices_iau_moon(epoch):
    moon = vh.IAURotation.moon(epoch)
    # SPICE sums angles of ~1e5 degrees from J2000 without reducing them, so
    # it rounds at ~3e-13; the model reduces them at its epoch.
    for t in (0.0, HOUR, 27.3 * DAY, 3 * 365.25 * DAY, -10 * 365.25 * DAY):
        np.testing.assert_allclose(moon.matrix(t), spiceypy.pxform("J2000", "IAU_MOON", epoch + t),
                                   rtol=0, atol=2e-12)


@pytest.mark.parametrize("body, inertial, message", [
    ("NO_SUCH_FRAME", "J2000", "SPICE(UNKNOWNFRAME)"),
    ("ITRF93", "J2000", "SPICE(FRAMEDATANOTFOUND) -- PCK data required"),  # no kernels loaded
])
def test_spice_refusals_keep_spices_message(body, inertial, message):
    spiceypy.kclear()
    with pytest.raises(ValueError, match=rf"^SPICE cannot rotate 'J2000' to '{body}' at et 0\.0: "
                                         + message.replace("(", r"\(").replace(")", r"\)")):
        vh.UniformRotation.from_spice(body, inertial, 0.0)


def test_spice_rotation_refuses_swapped_frames(epoch):
    with pytest.raises(ValueError, match=r"^body_frame must be the body's own \(non-inertial\) frame, "
                                         r"and SPICE's 'J2000' is inertial: are the frames swapped\?"):
        vh.UniformRotation.from_spice("J2000", "ITRF93", epoch)


@pytest.mark.parametrize("make", [
    lambda: vh.UniformRotation.from_spice("ITRF93", "J2000", math.nan),
    lambda: vh.IAURotation.moon(math.nan),
], ids=["spice", "moon"])
def test_non_finite_epoch_is_refused(make):
    with pytest.raises(ValueError, match="^(et|epoch) must be finite, not nan"):
        make()
