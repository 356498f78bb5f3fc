"""An independent reference for the harmonic field and its derivatives.

The potential is summed from closed-form associated Legendre functions
(derivatives of Legendre polynomials, explicit factorial normalisation), not
from any recursion in x, y, z. Written with r = sqrt(x^2 + y^2 + z^2) and the
real and imaginary parts of (x + i y)^m, it is analytic in the position, so it
can be evaluated at complex points. Derivatives along a direction then come
from Cauchy's formula: sample U on a small circle in the complex plane and take
the FFT, which gives Taylor coefficients to near machine precision. Mixed
partials follow by polarisation.
"""

import math
from functools import lru_cache

import numpy as np
from numpy.polynomial import legendre, polynomial


@lru_cache(maxsize=None)
def _legendre_derivative(n, m):
    """Power-series coefficients of d^m P_n / dt^m."""
    basis = np.zeros(n + 1)
    basis[n] = 1.0
    return legendre.leg2poly(legendre.legder(basis, m)) if m <= n else np.zeros(1)


def _normalisation(n, m):
    weight = 1 if m == 0 else 2
    return math.sqrt(weight * (2 * n + 1) * math.factorial(n - m) / math.factorial(n + m))


def potential(C, S, degree, order, x, y, z):
    """U at (x, y, z); the coordinates may be complex arrays of one shape."""
    x, y, z = (np.asarray(c, dtype=complex) for c in (x, y, z))
    r = np.sqrt(x * x + y * y + z * z)
    t = z / r
    total = np.zeros(np.broadcast(x, y, z).shape, dtype=complex)
    re, im = np.ones_like(x), np.zeros_like(x)  # (x + i y)^m
    for m in range(order + 1):
        if m > 0:
            re, im = x * re - y * im, x * im + y * re
        for n in range(max(m, 2), degree + 1):
            legendre_part = polynomial.polyval(t, _legendre_derivative(n, m))
            radial = _normalisation(n, m) * legendre_part / r ** (n + 1 + m)
            total += radial * (C[n, m] * re + S[n, m] * im)
    return total


def directional_derivatives(U, point, direction, kmax=3, samples=32):
    """[D_v^k U(point) for k = 0..kmax], D_v the derivative along `direction`."""
    point = np.asarray(point, dtype=float)
    direction = np.asarray(direction, dtype=float)
    if not direction.any():
        return [U(*point).real] + [0.0] * kmax
    # Singularities of U(point + s v) lie at |s| = |point| / |v|; a quarter of
    # that keeps the circle well inside, and r^2 away from the branch cut.
    radius = 0.25 * np.linalg.norm(point) / np.linalg.norm(direction)
    s = radius * np.exp(2j * np.pi * np.arange(samples) / samples)
    xyz = point[:, None] + s[None, :] * direction[:, None]
    taylor = np.fft.fft(U(*xyz)) / samples
    return [math.factorial(k) * (taylor[k] / radius ** k).real for k in range(kmax + 1)]


class FieldReference:
    """Acceleration, Jacobian and adjoint derivatives of one field."""

    def __init__(self, C, S, degree, order):
        self._U = lambda x, y, z: potential(C, S, degree, order, x, y, z)

    def _d(self, k, v, point):
        return directional_derivatives(self._U, point, v, kmax=k)[k]

    def acceleration(self, point):
        return np.array([self._d(1, e, point) for e in np.eye(3)])

    def jacobian(self, point):
        e = np.eye(3)
        J = np.empty((3, 3))
        for i in range(3):
            for j in range(3):
                # Q(a, b) = (q(a + b) - q(a - b)) / 4 with q(v) = D_v^2 U
                J[i, j] = (self._d(2, e[i] + e[j], point) - self._d(2, e[i] - e[j], point)) / 4
        return J

    def third_derivatives(self, point):
        """T[i, j, l] = d^3 U / dx_i dx_j dx_l."""
        e = np.eye(3)
        T = np.empty((3, 3, 3))
        for i in range(3):
            for j in range(3):
                for l in range(3):
                    # T(a, b, c) = sum over signs b', c' of b' c' q(a + b' b + c' c) / 24
                    T[i, j, l] = sum(
                        sb * sc * self._d(3, e[i] + sb * e[j] + sc * e[l], point)
                        for sb in (1, -1) for sc in (1, -1)) / 24
        return T

    def adjoint_gradient(self, point, multipliers):
        return self.jacobian(point) @ np.asarray(multipliers, dtype=float)

    def adjoint_hessian(self, point, multipliers):
        return np.einsum("ijl,l->ij", self.third_derivatives(point),
                         np.asarray(multipliers, dtype=float))
