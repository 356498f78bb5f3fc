"""A fitted potential's largest errors at random points of its shell, against the extension's series."""

import numpy as np

import velmaris_harmonics as vh
from velmaris_harmonics._fitted.potential_fitting import JACOBIAN_FACTOR, N_EXACT


def largest_errors(model, fit, bottom, top, count, seed, degree=None, order=None):
    """The fit's largest value and Jacobian errors over their bounds at ``count`` random points of the shell,
    against the extension's series of the full degree and order: the exact degree-2 part plus the fit's
    gradient and Hessian."""
    rng = np.random.default_rng(seed)
    d = rng.standard_normal((count, 3))
    x = d / np.linalg.norm(d, axis=1)[:, None] * (model.reference_radius + rng.uniform(bottom, top, count))[:, None]
    gm, R, tolerance = model.gm, model.reference_radius, fit.header["tolerance"]
    full = vh.perturbing_acceleration(model, degree=degree, order=order)
    low = vh.perturbing_acceleration(model, degree=N_EXACT)
    _, gradient, hessian = fit.layout.evaluate(x / R)
    value = jacobian = 0.0
    for point, g, h in zip(x, gradient, hessian):
        r = np.linalg.norm(point)
        a = np.asarray(low.compute(point)) + gm / R ** 2 * g
        J = np.asarray(low.jacobian(point)) + gm / R ** 3 * h
        value = max(value, np.linalg.norm(a - full.compute(point)) / (tolerance * gm / r ** 2))
        jacobian = max(jacobian, np.abs(J - full.jacobian(point)).max() / (JACOBIAN_FACTOR * tolerance * gm / r ** 3))
    return value, jacobian
