"""Coefficient sets used across the tests."""

import numpy as np

INVALID_FIELD = "Invalid spherical-harmonic coefficients or degree/order"
BAD_RADIUS = "Non-finite or zero harmonic radius"


def zonal_j2():
    """Only C(2,0) = 1: the field with closed-form derivatives."""
    C = np.zeros((3, 3))
    C[2, 0] = 1.0
    return C, np.zeros((3, 3)), 2, 0


def random_field(rng, degree, order, size=None):
    """Random coefficients everywhere, including entries the sum never reads."""
    size = degree + 1 if size is None else size
    return rng.normal(size=(size, size)), rng.normal(size=(size, size)), degree, order


def random_points(rng, count, low=1.2, high=3.0):
    """Points with radius in [low, high), in random directions."""
    directions = rng.normal(size=(count, 3))
    directions /= np.linalg.norm(directions, axis=1, keepdims=True)
    return directions * rng.uniform(low, high, size=(count, 1))
