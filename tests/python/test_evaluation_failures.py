"""A position without a finite, non-zero radius fails every evaluation with
the field's own message, whichever path reached it."""

import numpy as np
import pytest

from helpers.fields import BAD_RADIUS

BAD_POINTS = [(0.0, 0.0, 0.0), (np.nan, 1.0, 1.0), (1.0, np.inf, 0.0), (1e200, 0.0, 0.0),
              (1e-170, 0.0, 0.0)]
ONES = np.ones(3)


@pytest.mark.parametrize("point", BAD_POINTS, ids=str)
@pytest.mark.parametrize("call", [
    lambda f, x: f.compute(x),
    lambda f, x: f.jacobian(x),
    lambda f, x: f.adjointgradient(x, ONES),
    lambda f, x: f.adjointhessian(x, ONES),
    lambda f, x: f.computeall(x, ONES),
], ids=["compute", "jacobian", "adjointgradient", "adjointhessian", "computeall"])
def test_single_point_operations_reject_the_point(j2, call, point):
    with pytest.raises(ValueError) as failure:
        call(j2, np.array(point))
    assert str(failure.value) == BAD_RADIUS


def test_lane_operation_rejects_a_bad_lane(j2):
    points = np.array([[0.0, 0.0, 2.0], [1.0, 1.0, 1.0], [0.0, 0.0, 0.0], [1.0, 2.0, 3.0]])
    with pytest.raises(ValueError) as failure:
        j2.computeall_lanes(points, np.ones((4, 3)))
    assert str(failure.value) == BAD_RADIUS


def test_function_still_works_after_a_failure(j2):
    with pytest.raises(ValueError):
        j2.compute(np.zeros(3))
    assert j2.compute(np.array([0.0, 0.0, 2.0]))[2] == pytest.approx(-3 * np.sqrt(5) / 16)
