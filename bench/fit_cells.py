"""One cell of a cubed-sphere fit: tensor-product Chebyshev interpolation in (ξ, η, s) and its measured error.

A cell lies on the +x face, where the gnomonic coordinates are ξ = y/x and η = z/x
(the other faces are rotations of it); s is r or 1/r. The fit interpolates at
Chebyshev points of the first kind, degree p in each direction, either the three
Cartesian components of the acceleration or the potential alone (the acceleration
then being its gradient). Its error is measured on a denser tensor grid of check
points that includes the cell's faces, against the exact field; the exact Jacobian
there comes from central differences along ξ, η and s, 10 m steps, whose own error
is 0.015 of the Jacobian bound in the lunar case 20 km up (it goes as the step squared:
0.10 at 30 m) and less for the Earth.
"""

from dataclasses import dataclass

import numpy as np

from velmaris_harmonics._fitted.chebyshev import chebyshev_basis, chebyshev_nodes, chebyshev_transform

STEP = 10.0  # m, the central differences' step


@dataclass(frozen=True)
class Cell:
    """ξ0..ξ1 × η0..η1 on the +x face, radii r0..r1 (m)."""

    xi: tuple
    eta: tuple
    r: tuple


@dataclass(frozen=True)
class CellError:
    """The largest errors over a cell's check points: |δa| / (GM/r²) and max |δJ_ij| / (GM/r³)."""

    value: float
    jacobian: float


class CellCoordinates:
    """The map between (ξ, η, s) and x, with s = r (``radial='r'``) or s = 1/r (``radial='1/r'``)."""

    def __init__(self, cell, radial):
        self.radial = radial
        s = (cell.r[0], cell.r[1]) if radial == "r" else (1.0 / cell.r[1], 1.0 / cell.r[0])
        self.lower = np.array([cell.xi[0], cell.eta[0], s[0]])
        self.upper = np.array([cell.xi[1], cell.eta[1], s[1]])

    def q_of(self, t):
        """(ξ, η, s) of the cell's unit coordinates t in [-1, 1]³, along the last axis."""
        return self.lower + (np.asarray(t) + 1.0) * 0.5 * (self.upper - self.lower)

    def radius_of(self, s):
        return s if self.radial == "r" else 1.0 / s

    def s_step(self, r):
        """The step in s that moves STEP metres in radius at ``r``."""
        return STEP if self.radial == "r" else STEP / r ** 2

    @staticmethod
    def point(xi, eta, r):
        """x (3, points) of gnomonic ξ, η on the +x face at radius r."""
        norm = r / np.sqrt(1.0 + xi ** 2 + eta ** 2)
        return np.stack([norm, xi * norm, eta * norm])

    def derivatives(self, x):
        """∇q (points, 3, 3): row k is ∇q_k; and the Hessians of q_k (points, 3, 3, 3)."""
        x0, y, z = x
        r = np.sqrt((x ** 2).sum(axis=0))
        n = x.shape[1]
        M = np.zeros((n, 3, 3))
        Q = np.zeros((n, 3, 3, 3))
        M[:, 0] = np.stack([-y / x0 ** 2, 1 / x0, 0 * y], axis=1)
        M[:, 1] = np.stack([-z / x0 ** 2, 0 * z, 1 / x0], axis=1)
        Q[:, 0, 0, 0] = 2 * y / x0 ** 3
        Q[:, 0, 0, 1] = Q[:, 0, 1, 0] = -1 / x0 ** 2
        Q[:, 1, 0, 0] = 2 * z / x0 ** 3
        Q[:, 1, 0, 2] = Q[:, 1, 2, 0] = -1 / x0 ** 2
        outer = np.einsum("in,jn->nij", x, x)
        eye = np.eye(3)[None]
        if self.radial == "r":
            M[:, 2] = (x / r).T
            Q[:, 2] = (eye - outer / r[:, None, None] ** 2) / r[:, None, None]
        else:
            M[:, 2] = (-x / r ** 3).T
            Q[:, 2] = -eye / r[:, None, None] ** 3 + 3 * outer / r[:, None, None] ** 5
        return M, Q


def fit_coefficients(exact, coordinates, p, fitted):
    """Chebyshev coefficients (components, p+1, p+1, p+1) over (s, ξ, η) of the acceleration or the potential."""
    t = chebyshev_nodes(p)
    q = coordinates.q_of(np.stack([t, t, t], axis=1))
    xi, eta = np.meshgrid(q[:, 0], q[:, 1], indexing="ij")
    values = []
    for s in q[:, 2]:
        r = coordinates.radius_of(s)
        potential, acceleration = exact.on_sphere(r, CellCoordinates.point(xi.ravel(), eta.ravel(), r))
        values.append(acceleration if fitted == "acceleration" else potential[None])
    F = np.stack(values, axis=1).reshape(len(values[0]), p + 1, p + 1, p + 1)
    A = chebyshev_transform(p)
    return np.einsum("ai,bj,ck,zijk->zabc", A, A, A, F)


def cell_error(exact, cell, p, fitted, radial, check_per_side=None):
    """The fit's largest value and Jacobian errors in ``cell`` (a CellError).

    Parameters
    ----------
    exact : fit_exact.ExactResidual
    cell : Cell
    p : int
        Chebyshev degree in each direction.
    fitted : {'acceleration', 'potential'}
    radial : {'r', '1/r'}
    """
    coordinates = CellCoordinates(cell, radial)
    C = fit_coefficients(exact, coordinates, p, fitted)
    ma = check_per_side or 2 * p + 3
    mr = p + 4
    ta, tr = np.linspace(-1, 1, ma), np.linspace(-1, 1, mr)
    half = 0.5 * (coordinates.upper - coordinates.lower)  # dq/dt

    # The fit's derivatives along (s, ξ, η), in q units, on the check grid (radius, ξ, η).
    B = [chebyshev_basis(p, tr), chebyshev_basis(p, ta), chebyshev_basis(p, ta)]
    scale = [1 / half[2], 1 / half[0], 1 / half[1]]

    def fit_derivative(orders):
        a, b, c = orders
        out = np.einsum("zabc,ia,jb,kc->zijk", C, B[0][a], B[1][b], B[2][c], optimize=True)
        return (out * scale[0] ** a * scale[1] ** b * scale[2] ** c).reshape(C.shape[0], -1)

    # Order of q in every array below: (ξ, η, s); the tensor axes are (s, ξ, η).
    axis_orders = {0: (0, 1, 0), 1: (0, 0, 1), 2: (1, 0, 0)}

    qa = coordinates.q_of(np.stack([ta, ta, ta], axis=1))
    qr = coordinates.q_of(np.stack([tr, tr, tr], axis=1))[:, 2]
    xi, eta = (g.ravel() for g in np.meshgrid(qa[:, 0], qa[:, 1], indexing="ij"))
    acc, dacc, xs = [], [], []
    for s in qr:
        r = coordinates.radius_of(s)
        dq = STEP / r  # ξ, η steps of STEP metres or less
        XI = np.concatenate([xi, xi + dq, xi - dq, xi, xi])
        ETA = np.concatenate([eta, eta, eta, eta + dq, eta - dq])
        _, a = exact.on_sphere(r, CellCoordinates.point(XI, ETA, r))
        a = a.reshape(3, 5, -1)
        ds = coordinates.s_step(r)
        r_up, r_down = coordinates.radius_of(s + ds), coordinates.radius_of(s - ds)
        _, a_up = exact.on_sphere(r_up, CellCoordinates.point(xi, eta, r_up))
        _, a_down = exact.on_sphere(r_down, CellCoordinates.point(xi, eta, r_down))
        acc.append(a[:, 0])
        dacc.append(np.stack([(a[:, 1] - a[:, 2]) / (2 * dq), (a[:, 3] - a[:, 4]) / (2 * dq),
                              (a_up - a_down) / (2 * ds)], axis=1))  # (3 components, 3 q, points)
        xs.append(CellCoordinates.point(xi, eta, r))
    a_exact = np.concatenate(acc, axis=1)
    da_exact = np.concatenate(dacc, axis=2)
    x = np.concatenate(xs, axis=1)
    M, Q = coordinates.derivatives(x)
    J_exact = np.einsum("ikn,nkj->nij", da_exact, M)

    if fitted == "acceleration":
        a_fit = fit_derivative((0, 0, 0))
        da_fit = np.stack([fit_derivative(axis_orders[k]) for k in range(3)], axis=1)
        J_fit = np.einsum("ikn,nkj->nij", da_fit, M)
    else:
        U_q = np.stack([fit_derivative(axis_orders[k])[0] for k in range(3)], axis=1)  # (points, 3)
        H_q = np.empty((x.shape[1], 3, 3))
        for k in range(3):
            for l in range(k, 3):
                orders = tuple(np.add(axis_orders[k], axis_orders[l]))
                H_q[:, k, l] = H_q[:, l, k] = fit_derivative(orders)[0]
        a_fit = np.einsum("nki,nk->in", M, U_q)
        J_fit = np.einsum("nki,nkl,nlj->nij", M, H_q, M) + np.einsum("nk,nkij->nij", U_q, Q)

    r = np.sqrt((x ** 2).sum(axis=0))
    gm = exact.case.gm
    value = np.max(np.sqrt(((a_fit - a_exact) ** 2).sum(axis=0)) / (gm / r ** 2))
    jacobian = np.max(np.abs(J_fit - J_exact).max(axis=(1, 2)) / (gm / r ** 3))
    return CellError(float(value), float(jacobian))
