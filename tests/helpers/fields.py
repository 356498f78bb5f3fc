"""Coefficient sets, points and multipliers that the test trees share."""

import numpy as np

INVALID_FIELD = "Invalid spherical-harmonic coefficients or degree/order"
BAD_RADIUS = "Non-finite or zero harmonic radius"


def zonal_j2():
    """Only C(2,0) = 1: the field with closed-form derivatives."""
    C = np.zeros((3, 3))
    C[2, 0] = 1.0
    return C, np.zeros((3, 3)), 2, 0


def random_field(rng, degree, order, size=None, scale=1.0):
    """(C, S, degree, order): normal coefficients of standard deviation ``scale``
    everywhere, also in the entries that the sum never reads; size x size
    matrices, degree + 1 unless given."""
    size = degree + 1 if size is None else size
    return scale * rng.normal(size=(size, size)), scale * rng.normal(size=(size, size)), degree, order


def points_and_multipliers(rng, count):
    """``count`` points with radius in [1.05, 6), the first three on the polar
    axis and in the equatorial plane, where terms vanish; and random
    multipliers for them."""
    points = random_points(rng, count, low=1.05, high=6.0)
    points[:3] = [[0, 0, 1.7], [0, 0, -2.3], [1.1, -0.8, 0]]
    return points, rng.normal(size=points.shape)


def random_points(rng, count, low=1.2, high=3.0):
    """Points with radius in [low, high), in random directions."""
    directions = rng.normal(size=(count, 3))
    directions /= np.linalg.norm(directions, axis=1, keepdims=True)
    return directions * rng.uniform(low, high, size=(count, 1))
