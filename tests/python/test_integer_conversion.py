"""Conversion of the degree and order arguments to 32-bit integers."""

import decimal
import fractions

import numpy as np
import pytest

from helpers.fields import INVALID_FIELD, random_field
from helpers.mismatch import mismatch_message

POINT = np.array([0.7, -1.1, 1.4])


@pytest.fixture(scope="module")
def coefficients():
    C, S, _, _ = random_field(np.random.default_rng(7), 4, 4)
    return C, S


def acceleration(native, coefficients, degree, order):
    C, S = coefficients
    return native.acceleration_function(C, S, degree, order).compute(POINT)


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class BadIndex:
    def __index__(self):
        raise RuntimeError("no index")


# Each is accepted as 4; the result must equal the one for the int 4.
AS_FOUR = {
    "numpy-int64": np.int64(4),
    "numpy-int32": np.int32(4),
    "numpy-uint8": np.uint8(4),
    "numpy-float32": np.float32(4.0),
    "numpy-float32-truncated": np.float32(4.75),
    "decimal": decimal.Decimal(4),
    "decimal-truncated": decimal.Decimal("4.9"),
    "fraction-truncated": fractions.Fraction(9, 2),
    "index-protocol": Index(4),
}


@pytest.mark.parametrize("value", AS_FOUR.values(), ids=AS_FOUR.keys())
@pytest.mark.parametrize("position", ["degree", "order"])
def test_accepted_as_four(native, coefficients, value, position):
    expected = acceleration(native, coefficients, 4, 4)
    degree, order = (value, 4) if position == "degree" else (4, value)
    assert np.array_equal(acceleration(native, coefficients, degree, order), expected)


def test_bool_is_accepted_as_one(native, coefficients):
    # Order True gives the same field as order 1; degree True is then too small.
    assert np.array_equal(acceleration(native, coefficients, 4, True),
                          acceleration(native, coefficients, 4, 1))
    C, S = coefficients
    with pytest.raises(ValueError) as failure:
        native.acceleration_function(C, S, True, 0)
    assert str(failure.value) == INVALID_FIELD


NOT_INTEGERS = {
    "float": 4.0,
    "numpy-float64": np.float64(4.0),
    "complex": 4 + 0j,
    "none": None,
    "text": "4",
    "bytes": b"4",
    "two-to-31": 2**31,
    "below-int32": -2**31 - 1,
    "two-to-63": 2**63,
    "huge": 10**30,
    "numpy-int64-too-big": np.int64(2**31),
    "index-too-big": Index(2**31),
    "index-raises": BadIndex(),
    "list": [4],
}


@pytest.mark.parametrize("value", NOT_INTEGERS.values(), ids=NOT_INTEGERS.keys())
@pytest.mark.parametrize("position", [2, 3], ids=["degree", "order"])
def test_not_converted(native, function_class_name, coefficients, value, position):
    args = [*coefficients, 4, 4]
    args[position] = value
    with pytest.raises(TypeError) as failure:
        native.acceleration_function(*args)
    assert str(failure.value) == mismatch_message(function_class_name, *args)


# In range, so converted; the field then rejects them.
@pytest.mark.parametrize("degree,order", [
    (2**31 - 1, 4), (4, 2**31 - 1), (-2**31, 0), (4, -2**31), (2**31 - 1, 2**31 - 1),
    (1, 0), (0, 0), (4, 5), (4, -1),
])
def test_extreme_values_convert_and_reach_validation(native, coefficients, degree, order):
    C, S = coefficients
    with pytest.raises(ValueError) as failure:
        native.acceleration_function(C, S, degree, order)
    assert str(failure.value) == INVALID_FIELD
