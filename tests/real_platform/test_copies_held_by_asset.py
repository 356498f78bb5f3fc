"""Copies of the function that ASSET keeps: they share the field, outlive the
Python object they came from, give the same results, and free the field when
the last one goes.

asset_asrl 0.5.1 offers Python no deep copy of a vector function: copy and
pickle are refused, and none of its constructions that take a function
(expressions, ODEs and integrators, phases, optimisation problems, Jet.map)
reached the function's clone operations when watched under a debugger. They
all copy the handle and share the one field.
"""

import copy
import gc
import os
import pickle

import numpy as np
import pytest

from helpers.equilibrium_field import EQUILIBRIUM_HEIGHT, equilibrium_field
from helpers.fields import BAD_RADIUS, random_field, random_points

REFUSED = "cannot pickle 'asset.VectorFunctions.VectorFunction' object"
ORIGIN = np.zeros(3)


@pytest.mark.parametrize("attempt", [copy.copy, copy.deepcopy, pickle.dumps])
def test_python_copies_are_refused_and_leave_the_function_intact(function, rng, attempt):
    point = random_points(rng, 1)[0]
    before = function.computeall(point, np.ones(3))
    with pytest.raises(TypeError, match=REFUSED):
        attempt(function)
    after = function.computeall(point, np.ones(3))
    assert all(np.array_equal(a, b) for a, b in zip(before, after))


def as_vector_function(asset, f):
    return asset.VectorFunctions.VectorFunction(f)


def through_vf(asset, f):
    return f.vf()


def as_expression(asset, f):
    return f.eval(asset.VectorFunctions.Arguments(3)) * 1.0


def as_ode_right_hand_side(asset, f):
    oc, vf = asset.OptimalControl, asset.VectorFunctions
    X = oc.ODEArguments(6, 0)  # position in the field's axes, the body held still
    return oc.ode_x.ode(vf.stack([X.segment3(3), f.eval(X.head3())]), 6).vf()


@pytest.mark.parametrize("hold", [as_vector_function, through_vf, as_expression])
def test_a_held_copy_outlives_the_original(native, asset, field, rng, hold):
    f = native.acceleration_function(*field)
    held = hold(asset, f)
    point, multipliers = random_points(rng, 1)[0], rng.normal(size=3)
    expected = f.computeall(point, multipliers)
    del f
    gc.collect()
    for got, want in zip(held.computeall(point, multipliers), expected):
        np.testing.assert_array_equal(got, want)
    with pytest.raises(ValueError, match=BAD_RADIUS):
        held.compute(ORIGIN)
    del held
    gc.collect()


def test_an_ode_keeps_the_field_after_the_original_is_gone(native, asset, field, rng):
    f = native.acceleration_function(*field)
    state = np.concatenate([random_points(rng, 1)[0], rng.normal(size=3), [0.0]])
    expected = f.compute(state[:3])
    rhs = as_ode_right_hand_side(asset, f)
    del f
    gc.collect()
    np.testing.assert_array_equal(rhs.compute(state)[3:], expected)
    np.testing.assert_array_equal(rhs.compute(state)[:3], state[3:6])


def test_a_problem_solves_with_the_field_after_the_original_is_gone(native, asset):
    f = native.acceleration_function(*equilibrium_field())
    problem = asset.Solvers.OptimizationProblem()
    problem.setVars(np.array([0.05, -0.04, 1.9]))
    problem.addEqualCon(f, np.arange(3, dtype=np.int32))
    problem.optimizer.set_PrintLevel(3)
    del f
    gc.collect()
    assert problem.solve() == asset.Solvers.ConvergenceFlags.CONVERGED
    np.testing.assert_allclose(problem.returnVars(), [0, 0, EQUILIBRIUM_HEIGHT], rtol=0,
                               atol=1e-9)
    del problem
    gc.collect()


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def test_releasing_the_last_copy_frees_the_field(native, asset):
    """Each field holds two 400 x 400 matrices (2.5 MiB): sixty fields left
    behind by their copies would grow the process by 150 MiB."""
    rng = np.random.default_rng(9)
    big = random_field(rng, 4, 4, size=400)
    point = np.array([0.9, -1.1, 1.4])

    def cycle():
        f = native.acceleration_function(*big)
        holders = [as_vector_function(asset, f), through_vf(asset, f), as_expression(asset, f),
                   as_ode_right_hand_side(asset, f)]
        del f
        for held in holders[:3]:
            held.compute(point)
        del holders
        gc.collect()

    for _ in range(5):  # let allocator pools settle
        cycle()
    before = resident_bytes()
    for _ in range(60):
        cycle()
    assert resident_bytes() - before < 40 * 2**20
