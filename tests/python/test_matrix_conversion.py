"""Conversion of the coefficient arguments: any array-like becomes a float64
matrix copy, whatever its element type or memory layout."""

import warnings

import numpy as np
import pytest

from helpers.fields import INVALID_FIELD, random_field, random_points


@pytest.fixture(scope="module")
def points():
    return random_points(np.random.default_rng(11), 5)


def evaluations(function, points):
    """Everything the function computes at the points, for exact comparison."""
    multipliers = np.array([0.3, -0.7, 1.1])
    return [part for x in points for part in function.computeall(x, multipliers)]


def assert_same_function(f, g, points):
    for ours, theirs in zip(evaluations(f, points), evaluations(g, points)):
        assert np.array_equal(ours, theirs)


def integer_field(rng, size=5):
    return rng.integers(-5, 6, size=(size, size)), rng.integers(-5, 6, size=(size, size))


def test_float64_arrays_give_a_registered_function(native, asset):
    f = native.acceleration_function(np.eye(5), np.zeros((5, 5)), 4, 4)
    assert type(f) is asset.VectorFunction


def test_nested_lists_equal_float64_arrays(native, rng, points):
    C, S, _, _ = random_field(rng, 4, 4)
    assert_same_function(native.acceleration_function(C.tolist(), S.tolist(), 4, 4),
                         native.acceleration_function(C, S, 4, 4), points)


@pytest.mark.parametrize("dtype", [np.int64, np.int32, np.int8, np.uint16])
def test_integer_arrays_equal_float64_arrays(native, rng, points, dtype):
    C, S = integer_field(rng)
    if np.issubdtype(dtype, np.unsignedinteger):
        C, S = np.abs(C), np.abs(S)
    assert_same_function(
        native.acceleration_function(C.astype(dtype), S.astype(dtype), 4, 4),
        native.acceleration_function(C.astype(np.float64), S.astype(np.float64), 4, 4), points)


def test_integer_lists_equal_float64_arrays(native, rng, points):
    C, S = integer_field(rng)
    assert_same_function(native.acceleration_function(C.tolist(), S.tolist(), 4, 4),
                         native.acceleration_function(C * 1.0, S * 1.0, 4, 4), points)


def test_float32_and_bool_arrays_are_cast(native, rng, points):
    C = rng.normal(size=(5, 5)).astype(np.float32)
    S = rng.normal(size=(5, 5)) > 0
    assert_same_function(native.acceleration_function(C, S, 4, 4),
                         native.acceleration_function(C.astype(np.float64),
                                                      S.astype(np.float64), 4, 4), points)


def test_complex_arrays_keep_their_real_part(native, rng, points):
    C, S, _, _ = random_field(rng, 4, 4)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # NumPy warns that the imaginary part goes
        f = native.acceleration_function(C + 3j, S - 2j * S, 4, 4)
    assert_same_function(f, native.acceleration_function(C, S, 4, 4), points)


def layouts(rng):
    base = rng.normal(size=(16, 16))
    return {
        "fortran": lambda: np.asfortranarray(base[:5, :5]),
        "transposed": lambda: base[:5, :5].T,
        "reversed": lambda: base[4::-1, 4::-1],
        "strided": lambda: base[::2, 1::2][:5, :5],
        "reversed-strided": lambda: base[::-2, ::-3][:5, :5],
        "not-writeable": lambda: np.broadcast_to(base[0, :5], (5, 5)),
    }


@pytest.mark.parametrize("layout", list(layouts(np.random.default_rng(0))))
def test_layout_does_not_matter(native, rng, points, layout):
    make_C = layouts(rng)[layout]
    S = rng.normal(size=(5, 5))
    C = make_C()
    assert not (C.flags.c_contiguous and C.flags.f_contiguous and C.flags.writeable)
    expected = native.acceleration_function(np.ascontiguousarray(C), S.copy(), 4, 4)
    assert_same_function(native.acceleration_function(C, S, 4, 4), expected, points)
    assert_same_function(native.acceleration_function(S, C, 4, 4),
                         native.acceleration_function(S.copy(), np.ascontiguousarray(C), 4, 4),
                         points)


def test_matrices_are_read_as_row_degree_column_order(native, points):
    # C(2,1) alone is not C(1,2): the transpose is a different field.
    C = np.zeros((3, 3))
    C[2, 1] = 1.0
    f = native.acceleration_function(C, np.zeros((3, 3)), 2, 2)
    x, y, z = points[0]
    r = np.linalg.norm(points[0])
    # U = sqrt(15) x z / r^5
    expected = np.sqrt(15) * np.array([z / r**5 - 5 * x * x * z / r**7,
                                       -5 * x * y * z / r**7,
                                       x / r**5 - 5 * x * z * z / r**7])
    np.testing.assert_allclose(f.compute(points[0]), expected, rtol=0,
                               atol=1e-14 * np.abs(expected).max())


@pytest.mark.parametrize("C,S", [
    (np.ones(25), np.ones((5, 5))),
    (np.ones((5, 5)), np.ones(25)),
    (np.ones(5), np.ones(5)),
    ([1.0, 2.0, 3.0], np.ones((3, 3))),
], ids=["C-1d", "S-1d", "both-1d", "list-1d"])
def test_one_dimensional_arrays_become_columns_and_are_rejected(native, C, S):
    with pytest.raises(ValueError) as failure:
        native.acceleration_function(C, S, 2, 0)
    assert str(failure.value) == INVALID_FIELD
