"""The field inside ASSET expressions: scaled, summed with ASSET's two-body
term, subtracted, composed with inner functions of more inputs, and reduced
(norm, dot, cross). Each value, Jacobian, adjoint gradient and adjoint Hessian
is compared with the chain rule formed in NumPy from the function's own
results and closed forms of the rest.

Watched under a debugger, ASSET drives the function's dense matrix operations
here: scaling for the scaled and negated forms, assigning and accumulating
products for norm, dot, cross and for the composition whose inner function
holds the field itself. Sums, differences and compositions with ASSET's own
inner expressions use none of them."""

import numpy as np
import pytest

from helpers.comparisons import assert_close
from helpers.fields import random_points

TIGHT = 1e-14  # relative: a few roundings of 3-term sums and products


def two_body(x):
    """-x/r^3, its Jacobian and the Hessian of l . (-x/r^3), in closed form."""
    r = np.linalg.norm(x)
    value = -x / r**3
    jacobian = -np.eye(3) / r**3 + 3 * np.outer(x, x) / r**5

    def adjoint_hessian(l):
        # d2(-x_i/r^3)/dx_j dx_k = 3(d_ij x_k + d_ik x_j + d_jk x_i)/r^5 - 15 x_i x_j x_k/r^7
        return (3 * (np.outer(l, x) + np.outer(x, l) + np.dot(l, x) * np.eye(3)) / r**5
                - 15 * np.dot(l, x) * np.outer(x, x) / r**7)

    return value, jacobian, adjoint_hessian


@pytest.fixture
def point_and_multipliers(rng):
    return random_points(rng, 1)[0], rng.normal(size=3)


def check(expression, point, multipliers, value, jacobian, adjoint_hessian):
    jacobian = np.reshape(jacobian, (len(multipliers), len(point)))
    expected = (value, jacobian, multipliers @ jacobian, adjoint_hessian)
    one_by_one = (expression.compute(point), expression.jacobian(point),
                  expression.adjointgradient(point, multipliers),
                  expression.adjointhessian(point, multipliers))
    for results in (one_by_one, expression.computeall(point, multipliers)):
        for got, want in zip(results, expected, strict=True):
            # Raveled: ASSET gives a scalar function's Jacobian as a plain vector.
            assert_close(np.ravel(got), np.ravel(want), TIGHT)


@pytest.mark.parametrize("factor,build", [
    (2.5, lambda f: f * 2.5),
    (2.5, lambda f: 2.5 * f),
    (1 / 2.5, lambda f: f / 2.5),
    (-1.0, lambda f: -f),
    (0.5, lambda f: f - f * 0.5),
])
def test_scaled_function(function, point_and_multipliers, factor, build):
    x, l = point_and_multipliers
    check(build(function), x, l, factor * function.compute(x), factor * function.jacobian(x),
          factor * function.adjointhessian(x, l))


@pytest.mark.parametrize("sign_field,sign_two_body,build", [
    (1, 1, lambda f, R: f + (-R.normalized_power3())),
    (1, 1, lambda f, R: (-R.normalized_power3()) + f),
    (1, -1, lambda f, R: f - (-R.normalized_power3())),
    (-1, 1, lambda f, R: (-R.normalized_power3()) - f),
    (1, 1, lambda f, R: f.eval(R) - R.normalized_power3()),
])
def test_sums_and_differences_with_two_body_gravity(asset, function, point_and_multipliers,
                                                   sign_field, sign_two_body, build):
    x, l = point_and_multipliers
    R = asset.VectorFunctions.Arguments(3)
    value, jacobian, adjoint_hessian = two_body(x)
    check(build(function, R), x, l,
          sign_field * function.compute(x) + sign_two_body * value,
          sign_field * function.jacobian(x) + sign_two_body * jacobian,
          sign_field * function.adjointhessian(x, l) + sign_two_body * adjoint_hessian(l))


def composed_with(function, inner, y, l):
    """f(inner(y)): value, Jacobian and adjoint Hessian by the chain rule."""
    x = inner.compute(y)
    Jf, Ji = function.jacobian(x), inner.jacobian(y)
    hessian = Ji.T @ function.adjointhessian(x, l) @ Ji + inner.adjointhessian(y, Jf.T @ l)
    return function.compute(x), Jf @ Ji, hessian


@pytest.mark.parametrize("inputs,make_inner", [
    # position scaled by a seventh input and shifted by three more
    (7, lambda Y, f: Y.head3() * Y[6] + Y.segment3(3)),
    # a nonlinear map of six inputs
    (6, lambda Y, f: Y.head3().cross(Y.tail3()) + Y.head3() * Y.tail3().norm()),
    # the function itself as the inner function
    (3, lambda Y, f: f + Y * 3.0),
])
def test_composition_with_an_inner_function(asset, function, rng, inputs, make_inner):
    Y = asset.VectorFunctions.Arguments(inputs)
    inner = make_inner(Y, function)
    y = rng.uniform(0.6, 1.4, size=inputs) * rng.choice([-1, 1], size=inputs)
    l = rng.normal(size=3)
    value, jacobian, adjoint_hessian = composed_with(function, inner, y, l)
    check(function.eval(inner), y, l, value, jacobian, adjoint_hessian)
    check(function(inner), y, l, value, jacobian, adjoint_hessian)


def cross_matrix(v):
    """[v]x, so that [v]x w = v x w."""
    return np.array([[0, -v[2], v[1]], [v[2], 0, -v[0]], [-v[1], v[0], 0]])


def test_norm_and_dot_of_the_field(asset, function, point_and_multipliers):
    x, l = point_and_multipliers
    a, J = function.compute(x), function.jacobian(x)
    n, s = np.linalg.norm(a), l[:1]
    # |f|: gradient J'a/n; Hessian (J'J + sum_i a_i H_i)/n - (J'a)(J'a)'/n^3
    g = J.T @ a
    check(function.norm(), x, s, [n], g / n,
          s[0] * ((J.T @ J + function.adjointhessian(x, a)) / n - np.outer(g, g) / n**3))
    # f . x: gradient J'x + a; Hessian sum_i x_i H_i + J + J'
    check(function.dot(asset.VectorFunctions.Arguments(3)), x, s, [a @ x], J.T @ x + a,
          s[0] * (function.adjointhessian(x, x) + J + J.T))


def test_cross_product_of_the_field_with_the_position(asset, function, point_and_multipliers):
    x, l = point_and_multipliers
    a, J = function.compute(x), function.jacobian(x)
    # d(a x x) = da x x + a x dx; l . (a x x) = a . (x x l), and d(x x l)/dx = -[l]x
    M = -cross_matrix(l)
    check(function.cross(asset.VectorFunctions.Arguments(3)), x, l, np.cross(a, x),
          cross_matrix(a) - cross_matrix(x) @ J,
          function.adjointhessian(x, np.cross(x, l)) + J.T @ M + M.T @ J)
