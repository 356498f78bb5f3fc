"""The exact field of degrees above n_exact at arbitrary points of one sphere, by ducc0's general synthesis.

ducc0 takes complex a_lm of orthonormal harmonics, f = Σ a_l0 Y_l0 + 2 Re Σ_{m>0} a_lm Y_lm;
a fully normalised geodetic term P̄nm (C cos mλ + S sin mλ) is a_nm = √(4π) (−1)^m (C − iS)/√2
(m > 0) and a_n0 = √(4π) C. At radius r the potential's coefficients scale by GM/r (R/r)^n,
its radial derivative's by −(n + 1)/r more; the spin-1 transform of U/r gives the east and
south components. One sphere per call, so samples are laid out by radius.
"""

import numpy as np
import ducc0

# ducc0's accuracy target: residual fields are 1e-3 of GM/r² at most, so this keeps
# the sampling error near 1e-16 of GM/r² (and below 1e-10 of GM/r³ in 10 m differences).
EPSILON = 1e-12


class ExactResidual:
    """Potential and acceleration of ``case``'s degrees ``n_exact + 1`` to its degree.

    Parameters
    ----------
    case : fit_cases.ShellCase
    n_exact : int
        Degrees up to this are left to the series (0: only the central term).
    threads : int
    """

    def __init__(self, case, n_exact, threads=1):
        self.case = case
        self.threads = threads
        degree = case.degree
        parts, degrees = [], []
        for m in range(degree + 1):
            column = case.C[m:, m] - 1j * case.S[m:, m]
            n = np.arange(m, degree + 1)
            column = np.where(n > n_exact, column, 0.0)
            parts.append(column * (1.0 if m == 0 else (-1) ** m / np.sqrt(2.0)))
            degrees.append(n)
        self.alm = np.concatenate(parts) * np.sqrt(4 * np.pi)
        self.n = np.concatenate(degrees)
        self.calls = 0

    def on_sphere(self, r, x):
        """Potential (points,) and Cartesian acceleration (3, points) at the points ``x`` (3, points) of radius ``r``."""
        c = self.case
        scale = c.gm / r * (c.radius / r) ** self.n
        theta = np.arccos(np.clip(x[2] / r, -1.0, 1.0))
        phi = np.mod(np.arctan2(x[1], x[0]), 2 * np.pi)
        loc = np.ascontiguousarray(np.stack([theta, phi], axis=1))
        common = dict(lmax=c.degree, mmax=c.degree, loc=loc, epsilon=EPSILON, nthreads=self.threads)
        coefficients = self.alm * scale
        potential = ducc0.sht.synthesis_general(alm=coefficients[None, :], spin=0, **common)[0]
        radial = ducc0.sht.synthesis_general(alm=(coefficients * (-(self.n + 1) / r))[None, :], spin=0, **common)[0]
        tangential = ducc0.sht.synthesis_general(alm=(coefficients / r)[None, :], spin=1, mode="DERIV1",
                                                 **common)
        self.calls += 3
        south, east = tangential
        st, ct, sp, cp = np.sin(theta), np.cos(theta), np.sin(phi), np.cos(phi)
        acceleration = np.stack([radial * st * cp + south * ct * cp - east * sp,
                                 radial * st * sp + south * ct * sp + east * cp,
                                 radial * ct - south * st])
        return potential, acceleration
