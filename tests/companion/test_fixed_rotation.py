"""A body that does not turn: FixedRotation's matrix, its checks, and the field it turns.

Frames: positions are inertial; R takes them to the body's axes. The reference
matrices come from SPICE's eul2m, the reference field from NumPy's Rᵀ f(R x)."""

import math
import pickle

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()

import spiceypy

import velmaris_harmonics as vh

TILT = np.array(spiceypy.eul2m(0.3, 1.1, -2.0, 3, 1, 3))
POINTS = [np.array([6.1e6, -3.2e6, 2.4e6, 0.0]), np.array([-2.0e6, 4.4e6, 5.1e6, -86400.0])]


def test_identity_by_default_at_every_time():
    rotation = vh.FixedRotation()
    for t in (0.0, -3.0e9, 1.0e7):
        np.testing.assert_array_equal(rotation.matrix(t), np.eye(3))
    assert isinstance(rotation, vh.Rotation)


@pytest.mark.parametrize("rotation_matrix", [np.eye(3), TILT], ids=["identity", "tilted"])
def test_inertial_field_is_the_turned_body_field(egm96_model, rotation_matrix):
    gravity = vh.inertial_acceleration(egm96_model, vh.FixedRotation(rotation_matrix), central=True)
    body = vh.perturbing_acceleration(egm96_model, central=True)
    for point in POINTS:
        x, t = point[:3], point[3]
        expected = rotation_matrix.T @ body.compute(rotation_matrix @ x)
        np.testing.assert_allclose(gravity.compute(point), expected, rtol=1e-14, atol=0)
        assert not gravity.jacobian(point)[:, 3].any()  # the time does not enter
        np.testing.assert_array_equal(gravity.compute(point + [0, 0, 0, 1e5]), gravity.compute(point))


@pytest.mark.parametrize("matrix, message", [
    (np.eye(2), r"3 × 3, not of shape \(2, 2\)"),
    (np.full((3, 3), math.nan), "non-finite"),
    (2.0 * np.eye(3), "not a rotation: RᵀR differs from the identity by up to 3.0e\\+00"),
    (TILT + 1e-6, "not a rotation"),
    (np.diag([1.0, 1.0, -1.0]), "reflection"),
], ids=["2 × 2", "NaN", "scaled", "not orthonormal", "reflection"])
def test_what_is_not_a_rotation_matrix_is_refused(matrix, message):
    with pytest.raises(ValueError, match=message):
        vh.FixedRotation(matrix)


def test_matrix_rounded_to_printed_digits_is_accepted():
    printed = np.round(TILT, 12)
    np.testing.assert_array_equal(vh.FixedRotation(printed).matrix(0.0), printed)


def test_pickles_and_keeps_its_matrix():
    rotation = pickle.loads(pickle.dumps(vh.FixedRotation(TILT)))
    np.testing.assert_array_equal(rotation.matrix(5.0), TILT)
    returned = rotation.matrix(0.0)
    returned[0, 0] = 9.0  # the caller's copy, not the rotation's
    np.testing.assert_array_equal(rotation.matrix(0.0), TILT)


def test_uniform_rotation_at_zero_rate_is_not_the_identity():
    """The IAU convention starts the prime meridian a quarter turn on: FixedRotation is the still identity."""
    np.testing.assert_allclose(vh.UniformRotation(0.0).matrix(0.0), spiceypy.rotate(math.pi / 2, 3),
                               rtol=0, atol=1e-16)
