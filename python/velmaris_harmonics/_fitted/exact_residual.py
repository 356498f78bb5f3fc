"""The exact residual field (degrees above n_exact) at arbitrary points of one sphere, by ducc0's general synthesis.

ducc0 takes complex a_lm of orthonormal harmonics, f = Σ a_l0 Y_l0 + 2 Re Σ_{m>0} a_lm Y_lm;
a fully normalised term P̄nm (C cos mλ + S sin mλ) is a_nm = √(4π) (−1)^m (C − iS)/√2 (m > 0)
and a_n0 = √(4π) C. Units: GM = R = 1, so at radius r the potential's coefficients scale
by r^-(n+1), its radial derivative's by −(n + 1)/r more; the spin-1 transform of U/r gives
the east and south components. One sphere per call, as the scaling is per radius.
"""

from __future__ import annotations

import numpy as np

from .._common.extra_packages import grid_package
from .cube_faces import coordinate_derivatives, point_on_face

# Residual fields are 1e-3 of GM/r² at most: this keeps the sampling error near 1e-16 of it.
EPSILON = 1e-13
STEP = 1.5e-6  # of R (10 m on the Earth): the central differences' step for the exact Jacobian


class ExactResidual:
    """Potential and acceleration of the degrees ``n_exact + 1`` to ``degree`` of the field (C, S).

    Parameters
    ----------
    C, S : numpy.ndarray
        Fully normalised coefficients, at least (degree + 1)².
    degree, order : int
    n_exact : int
        Degrees up to this are left out.
    """

    def __init__(self, C: np.ndarray, S: np.ndarray, degree: int, order: int, n_exact: int) -> None:
        self._ducc0 = grid_package("ducc0")
        self.degree, self.order = degree, order
        parts, degrees = [], []
        for m in range(order + 1):
            n = np.arange(m, degree + 1)
            column = np.where(n > n_exact, C[m:degree + 1, m] - 1j * S[m:degree + 1, m], 0.0)
            parts.append(column * (1.0 if m == 0 else (-1) ** m / np.sqrt(2.0)))
            degrees.append(n)
        self._alm = np.concatenate(parts) * np.sqrt(4 * np.pi)
        self._n = np.concatenate(degrees)

    def _synthesis(self, alm, x, r, spin=0):
        theta = np.arccos(np.clip(x[:, 2] / r, -1.0, 1.0))
        phi = np.mod(np.arctan2(x[:, 1], x[:, 0]), 2 * np.pi)
        loc = np.ascontiguousarray(np.stack([theta, phi], axis=1))
        extra = {"mode": "DERIV1"} if spin else {}
        return self._ducc0.sht.synthesis_general(alm=alm[None, :], spin=spin, lmax=self.degree, mmax=self.order,
                                                 loc=loc, epsilon=EPSILON, nthreads=1, **extra), theta, phi

    def potential(self, r: float, x: np.ndarray) -> np.ndarray:
        """The residual potential at the points ``x`` (points, 3), all of radius ``r``."""
        values, _, _ = self._synthesis(self._alm * r ** -(self._n + 1.0), x, r)
        return values[0]

    def acceleration(self, r: float, x: np.ndarray) -> np.ndarray:
        """The residual acceleration (points, 3) at the points ``x`` (points, 3), all of radius ``r``."""
        coefficients = self._alm * r ** -(self._n + 1.0)
        radial, theta, phi = self._synthesis(coefficients * (-(self._n + 1) / r), x, r)
        (south, east), _, _ = self._synthesis(coefficients / r, x, r, spin=1)
        radial = radial[0]
        st, ct, sp, cp = np.sin(theta), np.cos(theta), np.sin(phi), np.cos(phi)
        return np.stack([radial * st * cp + south * ct * cp - east * sp,
                         radial * st * sp + south * ct * sp + east * cp,
                         radial * ct - south * st], axis=1)

    def acceleration_and_jacobian(self, r: float, face: np.ndarray, xi: np.ndarray, eta: np.ndarray):
        """Points (points, 3), acceleration (points, 3) and Jacobian (points, 3, 3) at ξ, η of ``face``, radius r.

        The Jacobian from central differences along ξ, η (on the same sphere) and s = 1/r, STEP long.
        """
        dq = STEP / r
        ds = STEP / r ** 2
        faces = np.tile(face, 5)
        around = point_on_face(faces, np.concatenate([xi, xi + dq, xi - dq, xi, xi]),
                               np.concatenate([eta, eta, eta, eta + dq, eta - dq]), r)
        a = self.acceleration(r, around).reshape(5, -1, 3)
        r_up, r_down = 1.0 / (1.0 / r + ds), 1.0 / (1.0 / r - ds)
        a_up = self.acceleration(r_up, point_on_face(face, xi, eta, r_up))
        a_down = self.acceleration(r_down, point_on_face(face, xi, eta, r_down))
        da_dq = np.stack([(a[1] - a[2]) / (2 * dq), (a[3] - a[4]) / (2 * dq), (a_up - a_down) / (2 * ds)],
                         axis=2)  # (points, component, q)
        x = around[:len(xi)]
        gradient_q, _ = coordinate_derivatives(x, face)
        return x, a[0], np.einsum("nik,nkj->nij", da_dq, gradient_q)
