"""Invalid fields reach Python as one ValueError text, whichever rule broke."""

import numpy as np
import pytest

from helpers.fields import INVALID_FIELD


def square(size, poison=None):
    matrix = np.full((size, size), 0.25)
    if poison is not None:
        value, at = poison
        matrix[at] = value
    return matrix


INVALID = {
    "nan-read": (square(5, (np.nan, (3, 1))), square(5), 4, 4),
    "nan-upper-triangle": (square(5, (np.nan, (0, 4))), square(5), 4, 2),
    "inf-in-S": (square(5), square(5, (np.inf, (4, 4))), 4, 4),
    "minus-inf-unread-row": (square(8), square(8, (-np.inf, (7, 0))), 4, 4),
    "C-not-square": (np.ones((5, 6)), np.ones((5, 6)), 4, 4),
    "S-not-square": (square(5), np.ones((5, 6)), 4, 4),
    "S-larger": (square(5), square(6), 4, 4),
    "too-small-for-degree": (square(2), square(2), 2, 0),
    "order-above-degree": (square(5), square(5), 4, 5),
    "negative-order": (square(5), square(5), 4, -1),
    "degree-one": (square(5), square(5), 1, 0),
}


@pytest.mark.parametrize("C,S,degree,order", INVALID.values(), ids=INVALID.keys())
def test_invalid_fields_raise_value_error(native, C, S, degree, order):
    with pytest.raises(ValueError) as failure:
        native.acceleration_function(C, S, degree, order)
    assert type(failure.value) is ValueError
    assert str(failure.value) == INVALID_FIELD
    assert failure.value.__cause__ is None


VALID = {
    "smallest": (square(3), square(3), 2, 0),
    "order-equals-degree": (square(5), square(5), 4, 4),
    "larger-than-needed": (square(10), square(10), 4, 4),
    "extremes": (square(5, (np.finfo(float).max, (2, 2))), square(5, (-0.0, (3, 3))), 4, 4),
    "subnormal": (square(5, (5e-324, (4, 4))), square(5), 4, 4),
}


@pytest.mark.parametrize("C,S,degree,order", VALID.values(), ids=VALID.keys())
def test_valid_edge_fields_are_accepted(native, asset, C, S, degree, order):
    assert isinstance(native.acceleration_function(C, S, degree, order), asset.VectorFunction)
