"""Spherical-harmonic synthesis of a model's potential and its gradient on the grid's rings, with ducc0.

ducc0 takes complex coefficients a_lm (m >= 0) of orthonormal harmonics with
the Condon–Shortley phase, f = Σ a_l0 Y_l0 + 2 Re Σ_{m>0} a_lm Y_lm. A fully
normalised geodetic term P̄nm (C cos mλ + S sin mλ) is that sum's term with
a_nm = √(4π) (−1)^m (C − iS) / √2 for m > 0, and a_n0 = √(4π) C.

Along a ring the Legendre functions serve every longitude and the sum over
longitude is one FFT, so a grid costs about N² per ring rather than per node.
"""

from __future__ import annotations

from typing import Callable

import numpy as np

from .._models.model import GravityModel
from .._common.extra_packages import grid_package
from .grid_nodes import GridNodes

# Rings × (degree + 1)² per call: about a tenth of a second on one core, so that progress
# reaches the caller often while each call keeps enough rings to work on.
_WORK_PER_BAND = 2e7


def normalised_coefficients(model: GravityModel, degree: int, order: int, from_degree: int) -> np.ndarray:
    """ducc0's a_lm (lmax = degree, mmax = order) of degrees ``from_degree`` to ``degree``."""
    parts = []
    for m in range(order + 1):
        column = model.C[m:degree + 1, m] - 1j * model.S[m:degree + 1, m]
        column[:max(from_degree - m, 0)] = 0.0
        parts.append(column * (1.0 if m == 0 else (-1) ** m / np.sqrt(2.0)))
    return np.concatenate(parts) * np.sqrt(4 * np.pi)


def degrees_of(degree: int, order: int) -> np.ndarray:
    """The degree of each entry of ducc0's a_lm, in its order (m = 0, 1, ... and l = m ... degree)."""
    return np.concatenate([np.arange(m, degree + 1) for m in range(order + 1)])


def synthesise(model: GravityModel, radius: float, nodes: GridNodes, degree: int, order: int,
               from_degree: int, threads: int,
               progress: Callable[[int, int], None] | None) -> np.ndarray:
    """Potential, radial, north and east at the nodes, shape (4, latitudes, longitudes), SI units.

    The potential U = GM/r Σ (R/r)^n ... of degrees ``from_degree`` to ``degree``,
    and its gradient: −(n + 1)/r per degree for the radial part, the spin-1
    transform of U/r for the horizontal parts.
    """
    ducc0 = grid_package("ducc0")
    a = normalised_coefficients(model, degree, order, from_degree)
    n = degrees_of(degree, order)
    potential_scale = model.gm / radius * (model.reference_radius / radius) ** n
    scalar = np.stack([a * potential_scale, a * (-(n + 1) / radius * potential_scale)])[:, None, :]
    gradient = (a * (potential_scale / radius))[None, :]

    rows, columns = nodes.latitude_count, nodes.longitude_count
    values = np.empty((4, rows * columns))
    colatitudes = np.radians(90.0 - nodes.latitudes)
    scalar_map, gradient_map = values[0:2].reshape(2, 1, -1), values[2:4]
    done = 0
    for band in _bands(rows, degree):
        size = band.size
        # The last longitude repeats the first, so each ring's FFT covers columns - 1 of them.
        ring = dict(theta=colatitudes[band], nphi=np.full(size, columns - 1, dtype=np.uintp),
                    phi0=np.full(size, -np.pi), ringstart=(band * columns).astype(np.uintp),
                    lmax=degree, mmax=order, nthreads=threads)
        ducc0.sht.synthesis(alm=scalar, map=scalar_map, spin=0, **ring)
        ducc0.sht.synthesis(alm=gradient, map=gradient_map, spin=1, mode="DERIV1", **ring)
        done += size * columns
        if progress is not None:
            progress(done, rows * columns)
    values = values.reshape(4, rows, columns)
    values[..., -1] = values[..., 0]
    values[2] *= -1.0  # ducc0 gives ∂/∂θ, θ the colatitude: north is its opposite
    return values


def _bands(rows: int, degree: int) -> list[np.ndarray]:
    """Row indices in bands of mirrored rings (north with south), which ducc0 sums together."""
    half = (rows + 1) // 2
    count = int(min(half, max(1, rows * (degree + 1) ** 2 // _WORK_PER_BAND)))
    bands = []
    for northern in np.array_split(np.arange(half), count):
        mirrored = rows - 1 - northern
        bands.append(np.unique(np.concatenate([northern, mirrored])))
    return bands
