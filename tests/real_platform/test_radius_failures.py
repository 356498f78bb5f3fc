"""A position at the origin, or one whose squared radius is not a positive
finite number, raises ValueError "Non-finite or zero harmonic radius" through
every evaluation of ASSET's class and through ASSET's own machinery, and
leaves the function usable."""

import numpy as np
import pytest

from helpers.cpp_evaluations import evaluate_in_cpp
from helpers.fields import BAD_RADIUS

BAD_POSITIONS = {
    "origin": [0.0, 0.0, 0.0],
    "signed zeros": [-0.0, 0.0, -0.0],
    "NaN": [np.nan, 0.0, 1.0],
    "infinity": [0.0, -np.inf, 1.0],
    "square overflows": [1e200, 0.0, 0.0],
    "squares underflow": [1e-200, 0.0, 1e-170],
}
EVALUATIONS = {
    "compute": lambda f, x, l: f.compute(x),
    "jacobian": lambda f, x, l: f.jacobian(x),
    "adjointgradient": lambda f, x, l: f.adjointgradient(x, l),
    "adjointhessian": lambda f, x, l: f.adjointhessian(x, l),
    "computeall": lambda f, x, l: f.computeall(x, l),
}
GOOD = np.array([0.8, -1.1, 0.6])


def raises_bad_radius(action):
    with pytest.raises(ValueError) as failure:
        action()
    assert str(failure.value) == BAD_RADIUS


@pytest.mark.parametrize("evaluation", EVALUATIONS.values(), ids=EVALUATIONS.keys())
@pytest.mark.parametrize("position", BAD_POSITIONS.values(), ids=BAD_POSITIONS.keys())
def test_every_evaluation_refuses_the_position(function, evaluation, position):
    expected = function.computeall(GOOD, np.ones(3))
    raises_bad_radius(lambda: evaluation(function, np.array(position), np.ones(3)))
    for got, want in zip(function.computeall(GOOD, np.ones(3)), expected):
        np.testing.assert_array_equal(got, want)


def test_the_message_is_the_cpp_evaluations_own(field):
    positions = list(BAD_POSITIONS.values())
    assert evaluate_in_cpp(field, positions, np.ones((len(positions), 3))) == (
        [BAD_RADIUS] * len(positions))


def test_expressions_pass_the_failure_on(asset, function):
    Y = asset.VectorFunctions.Arguments(6)
    difference = function.eval(Y.head3() - Y.tail3()) * 2.0
    same = np.tile(GOOD, 2)
    for evaluation in EVALUATIONS.values():
        raises_bad_radius(lambda: evaluation(difference, same, np.ones(3)))


def test_solver_starting_at_the_origin_fails_cleanly(asset, function):
    """One thread on purpose: when a constraint raises during asset_asrl
    0.5.1's threaded evaluation (its own PyVectorFunction alike), solve()
    returns the error while other worker tasks still use the problem, and the
    process crashes once the problem is released."""
    problem = asset.Solvers.OptimizationProblem()
    problem.setVars(np.zeros(6))
    problem.addEqualCon(function, [np.arange(3, dtype=np.int32), np.arange(3, 6, dtype=np.int32)])
    problem.setThreads(1, 1)
    problem.optimizer.set_PrintLevel(3)
    raises_bad_radius(problem.solve)


@pytest.mark.parametrize("integrate", [
    lambda integrator, start: integrator.integrate(start, 1.0),
    lambda integrator, start: integrator.integrate_stm(start, 1.0),  # four-lane Jacobians
], ids=["integrate", "integrate_stm"])
def test_integration_from_the_origin_fails_cleanly(asset, function, integrate):
    oc, vf = asset.OptimalControl, asset.VectorFunctions
    X = oc.ODEArguments(6, 0)  # position in the field's axes, the body held still
    ode = oc.ode_x.ode(vf.stack([X.segment3(3), function.eval(X.head3())]), 6)
    raises_bad_radius(lambda: integrate(ode.integrator(0.1), np.zeros(7)))
