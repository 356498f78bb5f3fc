"""Calls that match no signature: arity, keywords and matrix arguments that
do not convert. The whole TypeError text is compared."""

import numpy as np
import pytest

from helpers.mismatch import mismatch_message, signature

GOOD = np.eye(5)


@pytest.fixture
def expect_mismatch(native, function_class_name):
    def check(*args, **kwargs):
        with pytest.raises(TypeError) as failure:
            native.acceleration_function(*args, **kwargs)
        assert str(failure.value) == mismatch_message(function_class_name, *args, **kwargs)

    return check


def test_docstring_starts_with_the_generated_signature(native, function_class_name):
    assert function_class_name == "asset_asrl.VectorFunction"
    assert native.acceleration_function.__doc__.startswith(
        "acceleration_function" + signature(function_class_name) + "\n\n")


@pytest.mark.parametrize("args", [
    (), (GOOD,), (GOOD, GOOD), (GOOD, GOOD, 4), (GOOD, GOOD, 4, 4, 4), (GOOD, GOOD, 4, 4, None),
], ids=lambda args: f"{len(args)}-args")
def test_wrong_number_of_positional_arguments(expect_mismatch, args):
    expect_mismatch(*args)


@pytest.mark.parametrize("args,kwargs", [
    ((GOOD, GOOD, 4, 4), {"order": 4}),
    ((GOOD, GOOD, 4, 4), {"arg3": 4}),
    ((GOOD, GOOD, 4), {"order": 4}),
    ((GOOD, GOOD, 4), {"arg3": 4}),
    ((), {"C": GOOD, "S": GOOD, "degree": 4, "order": 4}),
    ((), {"arg0": GOOD, "arg1": GOOD, "arg2": 4, "arg3": 4}),
    ((GOOD, GOOD), {"degree": 4, "order": 4}),
], ids=["extra-order", "extra-arg3", "order", "arg3", "all-named", "all-generated-names",
        "two-named"])
def test_keywords_are_never_accepted(expect_mismatch, args, kwargs):
    expect_mismatch(*args, **kwargs)


def object_matrix(odd_one):
    matrix = np.full((2, 2), 1.0, dtype=object)
    matrix[0, 0] = odd_one
    return matrix


class BrokenRepr:
    def __repr__(self):
        raise RuntimeError("no repr")


NOT_MATRICES = {
    "3-d": np.zeros((5, 5, 1)),
    "float": 1.0,
    "numpy-scalar": np.float64(2.0),
    "0-d-array": np.array(3.0),
    "none": None,
    "text": "abc",
    "objects": object_matrix(object()),
    "words": [["a", "b"], ["c", "d"]],
    "broken-repr": BrokenRepr(),
}


@pytest.mark.parametrize("value", NOT_MATRICES.values(), ids=NOT_MATRICES.keys())
def test_first_argument_that_is_not_a_matrix(expect_mismatch, value):
    expect_mismatch(value, GOOD, 4, 4)


@pytest.mark.parametrize("value", NOT_MATRICES.values(), ids=NOT_MATRICES.keys())
def test_second_argument_that_is_not_a_matrix(expect_mismatch, value):
    expect_mismatch(GOOD, value, 4, 4)


class ArrayProbe:
    """Counts how often the binding layer asks it for an array."""

    def __init__(self, fails=False):
        self.requests = 0
        self.fails = fails

    def __array__(self, dtype=None, copy=None):
        self.requests += 1
        if self.fails:
            raise RuntimeError("cannot be an array")
        return np.eye(5)


def test_arguments_after_the_first_mismatch_are_not_converted(expect_mismatch):
    probe = ArrayProbe()
    expect_mismatch(np.zeros((5, 5, 5)), probe, 4, 4)
    assert probe.requests == 0


def test_an_object_with_the_array_interface_converts(native):
    probe = ArrayProbe()
    assert native.acceleration_function(np.eye(5), probe, 4, 4) is not None
    assert probe.requests >= 1


def test_error_raised_during_conversion_becomes_a_mismatch(expect_mismatch):
    expect_mismatch(ArrayProbe(fails=True), GOOD, 4, 4)
