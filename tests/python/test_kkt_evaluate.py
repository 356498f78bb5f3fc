"""The function driven by asset_asrl's solver loop: values, adjoint gradients
and the KKT entries of each point, from one or two threads."""

import numpy as np
import pytest

from helpers.fields import BAD_RADIUS, random_field, random_points

POINTS = 500


@pytest.fixture(scope="module")
def problem(native):
    rng = np.random.default_rng(2024)
    f = native.acceleration_function(*random_field(rng, 6, 5, size=8))
    X = random_points(rng, POINTS)
    L = rng.normal(size=(POINTS, 3))
    return f, X, L


@pytest.fixture(scope="module")
def per_point(problem):
    f, X, L = problem
    return [f.computeall(x, l) for x, l in zip(X, L)]


def expected_triplets(per_point):
    """Jacobian rows 3P + 3p + r, columns 3p + c; adjoint Hessian lower
    triangle of the point's own block."""
    P = len(per_point)
    rows, columns, values = [], [], []
    for p, (_, jacobian, _, hessian) in enumerate(per_point):
        for c in range(3):
            for r in range(3):
                rows.append(3 * P + 3 * p + r)
                columns.append(3 * p + c)
                values.append(jacobian[r, c])
                if r >= c:
                    rows.append(3 * p + r)
                    columns.append(3 * p + c)
                    values.append(hessian[r, c])
    return np.array(rows), np.array(columns), np.array(values)


def sorted_by_position(rows, columns, values):
    order = np.lexsort((rows, columns))
    return rows[order], columns[order], values[order]


@pytest.mark.parametrize("threads,unlocked", [(1, False), (2, False), (2, True)])
def test_values_and_gradients_equal_computeall(asset, problem, per_point, threads, unlocked):
    f, X, L = problem
    values, gradients, _ = asset.kkt_evaluate(f, X, L, threads=threads,
                                              jacobian_unlocked=unlocked)
    assert values.shape == gradients.shape == (POINTS, 3)
    assert np.array_equal(values, np.array([v for v, _, _, _ in per_point]))
    # The solver loop and computeall both take the gradient from the one
    # third-order evaluation, so even the rounding agrees.
    assert np.array_equal(gradients, np.array([g for _, _, g, _ in per_point]))


@pytest.mark.parametrize("threads,unlocked", [(1, False), (2, False), (2, True)])
def test_kkt_holds_exactly_each_points_jacobian_and_hessian(asset, problem, per_point,
                                                            threads, unlocked):
    f, X, L = problem
    _, _, (rows, columns, values) = asset.kkt_evaluate(f, X, L, threads=threads,
                                                       jacobian_unlocked=unlocked)
    assert len(rows) == 15 * POINTS
    actual = sorted_by_position(rows, columns, values)
    expected = sorted_by_position(*expected_triplets(per_point))
    assert np.array_equal(actual[0], expected[0])
    assert np.array_equal(actual[1], expected[1])
    assert np.array_equal(actual[2], expected[2])


def test_one_and_two_threads_give_identical_results(asset, problem):
    f, X, L = problem
    one = asset.kkt_evaluate(f, X, L, threads=1)
    two = asset.kkt_evaluate(f, X, L, threads=2)
    assert np.array_equal(one[0], two[0]) and np.array_equal(one[1], two[1])
    for ours, theirs in zip(one[2], two[2]):
        assert np.array_equal(ours, theirs)


def test_a_single_point(asset, problem, per_point):
    f, X, L = problem
    values, gradients, (rows, columns, kkt) = asset.kkt_evaluate(f, X[:1], L[:1], threads=2)
    assert np.array_equal(values[0], per_point[0][0])
    assert len(rows) == 15


@pytest.mark.parametrize("threads", [1, 2])
@pytest.mark.parametrize("bad_point", [0, POINTS - 1], ids=["first", "last"])
def test_point_at_the_origin_fails(asset, problem, threads, bad_point):
    f, X, L = problem
    X = X.copy()
    X[bad_point] = 0.0
    with pytest.raises(ValueError) as failure:
        asset.kkt_evaluate(f, X, L, threads=threads)
    assert str(failure.value) == BAD_RADIUS


def test_function_is_usable_after_a_failed_run(asset, problem, per_point):
    f, X, L = problem
    with pytest.raises(ValueError):
        asset.kkt_evaluate(f, np.zeros((4, 3)), np.ones((4, 3)), threads=2)
    values, _, _ = asset.kkt_evaluate(f, X, L, threads=2)
    assert np.array_equal(values[-1], per_point[-1][0])
