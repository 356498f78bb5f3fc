"""SpiceRotation against SPICE over whole spans: the Earth's ITRF93, a lunar
principal-axis frame from a binary PCK, and the IAU Moon from a text PCK."""

import math
import multiprocessing
import pickle
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()

import asset_asrl.VectorFunctions as vf
import spiceypy

import velmaris_harmonics as vh
from helpers.rotation_workers import evaluate_rotation
from helpers.spice_kernels import (MOON_PA_COVERAGE, MOON_PA_FRAME, load_earth_kernels, load_moon_kernel,
                           moon_pa_matrices, write_moon_pa_kernels)

HOUR, DAY, YEAR = 3600.0, 86400.0, 365.25 * 86400.0
EARTH_START = 8.2e8  # 2025 Dec 26, TDB; NAIF's Earth kernel reaches 2027 Jan 22
MOON_START = MOON_PA_COVERAGE[0]
SAMPLES = 3000


@pytest.fixture(scope="module")
def kernels(tmp_path_factory):
    """Loads the Earth's kernels, the IAU Moon and the lunar principal axes; gives what loads them again."""
    folder = tmp_path_factory.mktemp("kernels")
    write_moon_pa_kernels(folder)
    loaded = spiceypy.ktotal("ALL")
    files = [spiceypy.kdata(k, "ALL")[0] for k in range(loaded)]

    def load():
        load_earth_kernels()
        load_moon_kernel(folder)
        for path in files:
            spiceypy.furnsh(path)

    load()
    yield load
    spiceypy.kclear()


def angle_between(a, b):
    """Angles of the rotations between stacks of rotation matrices."""
    d = a @ np.swapaxes(b, -1, -2)
    axis = np.stack([d[..., 2, 1] - d[..., 1, 2], d[..., 0, 2] - d[..., 2, 0], d[..., 1, 0] - d[..., 0, 1]], -1)
    return np.arcsin(np.minimum(1.0, 0.5 * np.linalg.norm(axis, axis=-1)))


def column_major(matrices):
    return np.swapaxes(matrices, -1, -2).reshape(len(matrices), 9)


def span_times(duration, seed=0):
    """Both ends and random times across the span."""
    times = np.random.default_rng(seed).uniform(0.0, duration, SAMPLES)
    return np.concatenate([[0.0, duration], times])


# NAIF's Earth kernel is made of day-long Chebyshev records that meet with
# steps of up to 3e-11 rad, and rounds the accumulated spin angle to ~4e-12:
# no continuous rotation can be within less than half a step of it.
EARTH_TOLERANCE = 2.5e-11

FRAMES = [  # body frame, start, duration, angle tolerance (rad)
    ("ITRF93", EARTH_START, HOUR, EARTH_TOLERANCE),
    ("ITRF93", EARTH_START, 30 * DAY, EARTH_TOLERANCE),
    ("ITRF93", EARTH_START, YEAR, EARTH_TOLERANCE),
    (MOON_PA_FRAME, MOON_START, DAY, 1e-11),
    (MOON_PA_FRAME, MOON_START, YEAR, 1e-11),
    ("IAU_MOON", EARTH_START, 30 * DAY, 1e-11),
]
FRAME_IDS = [f"{frame}-{duration / DAY:g}d" for frame, _, duration, _ in FRAMES]


@pytest.mark.parametrize("body, start, duration, tolerance", FRAMES, ids=FRAME_IDS)
def test_rotation_is_spices_over_the_whole_span(kernels, body, start, duration, tolerance):
    rotation = vh.SpiceRotation(body, "J2000", start, start + duration)
    times = span_times(duration)
    transforms = np.asarray(spiceypy.sxform("J2000", body, start + times)).reshape(-1, 6, 6)
    matrices = np.array([rotation.matrix(t) for t in times])
    assert angle_between(matrices, transforms[:, 0:3, 0:3]).max() < tolerance

    expression = rotation.matrix_expression(vf.Arguments(1)[0])
    rates = np.array([expression.jacobian(np.array([t]))[:, 0] for t in times])
    expected_rates = column_major(transforms[:, 3:6, 0:3])
    relative = np.abs(rates - expected_rates).max(axis=1) / np.abs(expected_rates).max(axis=1)
    assert relative.max() < 1e-7


def test_lunar_frame_is_the_ephemeris_angles_themselves(kernels):
    """Against the Euler angles the kernel was written from, not through SPICE."""
    rotation = vh.SpiceRotation(MOON_PA_FRAME, "J2000", MOON_START, MOON_START + YEAR)
    times = span_times(YEAR, seed=1)
    matrices = np.array([rotation.matrix(t) for t in times])
    assert angle_between(matrices, moon_pa_matrices(MOON_START + times)).max() < 1e-11


@pytest.fixture(scope="module")
def earth_month(kernels):
    return vh.SpiceRotation("ITRF93", "J2000", EARTH_START, EARTH_START + 30 * DAY)


def test_expression_is_the_matrix_and_its_own_derivative(earth_month):
    expression = earth_month.matrix_expression(vf.Arguments(1)[0])
    for t in span_times(earth_month.duration, seed=2)[2:200]:  # inside: the ends have one-sided neighbours
        value = expression.compute(np.array([t]))
        # To the rounding of t: at 2.6e6 s one ulp turns the Earth by 3e-14 rad.
        np.testing.assert_allclose(value, earth_month.matrix(t).flatten(order="F"), rtol=0, atol=4e-14)
        # Against the expression's own values: the solver sees one consistent function.
        step = 2.0
        difference = (expression.compute(np.array([t + step])) - expression.compute(np.array([t - step]))) / (2 * step)
        np.testing.assert_allclose(expression.jacobian(np.array([t]))[:, 0], difference, rtol=0, atol=1e-12)


def test_time_in_the_callers_unit_reaches_the_table(kernels, earth_month):
    """inertial_acceleration with time in hours: R(t)ᵀ a(R(t) x) against SPICE's R at that time."""
    model = vh.GravityModel("J2 and C22", 3.986004418e14, 6378137.0, 2, 2,
                            [[0, 0, 0], [0, 0, 0], [-4.84e-4, 0, 2.44e-6]], [[0, 0, 0], [0, 0, 0], [0, 0, -1.4e-6]])
    gravity = vh.inertial_acceleration(model, earth_month, length_unit=1000.0, time_unit=HOUR)
    body_field = vh.perturbing_acceleration(model, length_unit=1000.0, time_unit=HOUR)
    position = np.array([5200.0, -3100.0, 2900.0])  # km, J2000 axes
    for hours in (0.0, 13.7, 400.25, 720.0):
        turn = np.array(spiceypy.pxform("J2000", "ITRF93", EARTH_START + hours * HOUR))
        expected = turn.T @ body_field.compute(turn @ position)
        got = gravity.compute(np.concatenate([position, [hours]]))
        np.testing.assert_allclose(got, expected, rtol=1e-10, atol=0)


def test_pickled_rotation_carries_its_table(kernels, earth_month):
    copy = pickle.loads(pickle.dumps(earth_month))
    for t in (0.0, 1234.5, earth_month.duration):
        assert copy.matrix(t).tobytes() == earth_month.matrix(t).tobytes()
    spawn = multiprocessing.get_context("spawn")  # a fresh interpreter with no kernels loaded
    times = [0.0, 5.0e5, earth_month.duration]
    with ProcessPoolExecutor(max_workers=1, mp_context=spawn) as pool:
        kernels_there, matrices, values = pool.submit(evaluate_rotation, earth_month, times).result()
    assert kernels_there == 0
    expression = earth_month.matrix_expression(vf.Arguments(1)[0])
    for t, matrix, value in zip(times, matrices, values):
        assert matrix.tobytes() == earth_month.matrix(t).tobytes()
        assert value.tobytes() == expression.compute(np.array([t])).tobytes()


def test_outside_the_span_matrix_refuses_and_expression_holds_the_ends(earth_month):
    duration = earth_month.duration
    for t in (-1.0, duration + 1.0, math.nan):
        with pytest.raises(ValueError, match=r"outside the span of this rotation from 'J2000' to 'ITRF93': "
                                             r"0 \.\.\. 2592000\.0 s \(et 820000000\.0 \.\.\. 822592000\.0\)"):
            earth_month.matrix(t)
    expression = earth_month.matrix_expression(vf.Arguments(1)[0])
    for end, t in ((0.0, -HOUR), (0.0, -1e300), (0.0, math.nan), (duration, duration + 7 * DAY),
                   (duration, math.inf)):
        value = expression.compute(np.array([t]))
        assert value.tobytes() == expression.compute(np.array([end])).tobytes()
        np.testing.assert_allclose(value, earth_month.matrix(end).flatten(order="F"), rtol=0, atol=1e-15)
        assert not np.any(expression.jacobian(np.array([t])))


@pytest.mark.parametrize("body, inertial, start, stop, message", [
    ("NO_SUCH_FRAME", "J2000", EARTH_START, EARTH_START + DAY,
     r"^SPICE cannot rotate 'J2000' to 'NO_SUCH_FRAME' over et 820000000\.0 \.\.\. 820086400\.0: "
     r"SPICE\(UNKNOWNFRAME\) -- "),
    ("ITRF93", "J2000", 0.9e9, 0.9e9 + 30 * DAY,  # the kernel stops in 2027
     r"^SPICE cannot rotate 'J2000' to 'ITRF93' over et 900000000\.0 \.\.\. 902592000\.0: "
     r"SPICE\(FRAMEDATANOTFOUND\) -- .* for epoch 2028 JUL 09"),
    ("ITRF93", "J2000", EARTH_START, EARTH_START, r"^stop \(820000000\.0\) must come after start \(820000000\.0\) "
                                                  r"for the rotation from 'J2000' to 'ITRF93'$"),
    ("ITRF93", "J2000", EARTH_START + DAY, EARTH_START, r"^stop .* must come after start"),
    ("J2000", "ITRF93", EARTH_START, EARTH_START + DAY,
     r"^body_frame must be the body's own \(non-inertial\) frame, and SPICE's 'J2000' is inertial: are the "
     r"frames swapped\? \(body_frame 'J2000', inertial_frame 'ITRF93'\)$"),
    ("ITRF93", "IAU_MOON", EARTH_START, EARTH_START + DAY,
     r"^inertial_frame must be an inertial frame, and SPICE's 'IAU_MOON' is not inertial"),
    ("ITRF93", "J2000", math.nan, EARTH_START, r"^start must be finite, not nan$"),
    ("ITRF93", "J2000", EARTH_START, math.inf, r"^stop must be finite, not inf$"),
], ids=["unknown frame", "past coverage", "empty span", "reversed span", "swapped frames", "rotating inertial frame",
        "nan start", "infinite stop"])
def test_bad_input_is_refused_at_construction(kernels, body, inertial, start, stop, message):
    with pytest.raises(ValueError, match=message):
        vh.SpiceRotation(body, inertial, start, stop)


def test_without_kernels_spices_reason_is_kept(kernels):
    spiceypy.kclear()
    try:
        with pytest.raises(ValueError, match=r"^SPICE cannot rotate 'J2000' to 'ITRF93' over et .*: "
                                             r"SPICE\(FRAMEDATANOTFOUND\) -- PCK data required"):
            vh.SpiceRotation("ITRF93", "J2000", EARTH_START, EARTH_START + DAY)
    finally:
        kernels()


def test_every_rotation_follows_the_protocol(kernels, earth_month):
    for rotation in (earth_month, vh.UniformRotation(7.29e-5), vh.IAURotation.moon(EARTH_START)):
        assert isinstance(rotation, vh.Rotation)
    assert not isinstance(object(), vh.Rotation)
