"""ASSET's optimizer (PSIOPT) with the field in its constraints, given as the
function itself (ASSET then calls its batched solver operations) and inside an
expression (ASSET then calls its single-point evaluations). Several copies of
a constraint form one batch, evaluated by two threads."""

import numpy as np
import pytest

from helpers.equilibrium_field import EQUILIBRIUM_HEIGHT, equilibrium_field
from helpers.fields import random_field
from helpers.harmonic_reference import FieldReference

STARTS = np.array([[0.05, -0.04, 1.9], [-0.1, 0.05, 2.15], [0.02, 0.1, 2.05],
                   [0.0, -0.12, 1.95]])


def instance_indices(count):
    return [np.arange(3, dtype=np.int32) + 3 * k for k in range(count)]


def new_problem(asset, starts):
    problem = asset.Solvers.OptimizationProblem()
    problem.setVars(np.ravel(starts))
    problem.setThreads(2, 2)
    problem.optimizer.set_PrintLevel(3)
    problem.optimizer.set_tols(1e-12, 1e-13, 1e-12, 1e-12)
    return problem


def run(asset, problem, mode):
    flag = problem.solve() if mode == "solve" else problem.optimize()
    assert flag == asset.Solvers.ConvergenceFlags.CONVERGED
    return problem.returnVars().reshape(-1, 3), problem.optimizer.LastIterNum


def test_the_equilibrium_is_where_the_reference_says():
    reference = FieldReference(*equilibrium_field())
    top = np.array([0, 0, EQUILIBRIUM_HEIGHT])
    np.testing.assert_allclose(reference.acceleration(top), 0, atol=1e-15)
    np.testing.assert_allclose(reference.jacobian(top),
                               np.diag([3, 3, -6]) * np.sqrt(5) / (2 * 2.0**5), atol=1e-14)


@pytest.mark.parametrize("mode", ["solve", "optimize"])
def test_function_and_expression_find_the_same_equilibrium(native, asset, mode):
    """solve() uses values and Jacobians; optimize(), with a distance
    objective per copy, also the adjoint Hessians."""
    f = native.acceleration_function(*equilibrium_field())
    R = asset.VectorFunctions.Arguments(3)
    results = {}
    for form, constraint in [("function", f), ("expression", f.eval(R) * 4.0)]:
        problem = new_problem(asset, STARTS)
        problem.addEqualCon(constraint, instance_indices(len(STARTS)))
        if mode == "optimize":
            for start, indices in zip(STARTS, instance_indices(len(STARTS))):
                problem.addObjective((R - start).squared_norm(), indices)
        results[form] = run(asset, problem, mode)
    (solution, iterations), (other, other_iterations) = results.values()
    np.testing.assert_allclose(solution, [[0, 0, EQUILIBRIUM_HEIGHT]] * len(STARTS), rtol=0,
                               atol=1e-12)
    np.testing.assert_allclose(solution, other, rtol=0, atol=1e-14)
    assert iterations == other_iterations
    for x in solution:
        assert np.abs(f.compute(x)).max() < 1e-13


def radial_component(asset, f):
    R = asset.VectorFunctions.Arguments(3)
    return f.eval(R).dot(R) / R.norm()


def test_nearest_point_with_a_given_radial_acceleration(native, asset, rng):
    """min |x - x0|^2 subject to x . a(x) / |x| = c, for five (x0, c) in one
    batch: the solution must meet the constraint and be stationary, x - x0
    parallel to the constraint's gradient, both judged by the reference."""
    C, S, _, _ = random_field(rng, 4, 4, scale=0.2)
    f = native.acceleration_function(C, S, 4, 4)
    reference = FieldReference(C, S, 4, 4)
    radial = radial_component(asset, f)
    starts = rng.normal(size=(5, 3))
    starts *= rng.uniform(1.3, 2.0, size=(5, 1)) / np.linalg.norm(starts, axis=1, keepdims=True)
    targets = np.array([1.1 * radial.compute(x)[0] for x in starts])

    problem = new_problem(asset, starts)
    indices = instance_indices(len(starts))
    for k, (start, target) in enumerate(zip(starts, targets)):
        problem.addEqualCon(radial - np.array([target]), indices[k])
        problem.addObjective((asset.VectorFunctions.Arguments(3) - start).squared_norm(),
                             indices[k])
    solution, _ = run(asset, problem, "optimize")

    for x, x0, c in zip(solution, starts, targets):
        r = np.linalg.norm(x)
        a, J = reference.acceleration(x), reference.jacobian(x)
        assert abs(x @ a / r - c) < 1e-11 * abs(c)
        gradient = (a + J.T @ x) / r - (x @ a) * x / r**3
        step = x - x0
        assert np.linalg.norm(step) > 1e-3  # the target moved the point
        assert np.linalg.norm(np.cross(step, gradient)) < 1e-9 * (
            np.linalg.norm(step) * np.linalg.norm(gradient))
