"""Fitting the potential of a model's degrees above N_EXACT in a shell, layer by layer from the bottom up.

Each layer's cells per face edge and thickness are sized on probe cells (the faces' centres and a
corner, where gnomonic cells are largest and smallest) at the layer's bottom, where the field
is roughest; then the whole layer is sampled (the exact residual at each cell's Chebyshev
nodes, one synthesis per sphere of the layer's Chebyshev radii), transformed to coefficients,
and checked at points that are not fit points: cell interiors, faces, edges and corners. A
layer that fails is refit with more and thinner cells. Sampling and sums run in a fixed order
on one thread, so the same inputs give the same bits.
"""

from __future__ import annotations

import dataclasses
import math
import operator
from typing import Callable

import numpy as np

from .._fields.function_arguments import truncation
from .._models.model import GravityModel
from .chebyshev import chebyshev_nodes, values_to_coefficients
from .cube_faces import point_on_face
from .exact_residual import ExactResidual
from .fitted_layout import FittedLayout, derivatives_in_space
from .model_identity import model_identity
from .potential_fit import LAYOUT_VERSION, LayerReport, PotentialFit

N_EXACT = 2           # degrees left to the series: the potential's rounding floor stays low
JACOBIAN_FACTOR = 1e4  # a Jacobian entry's bound over the value's, both relative
PROBE_SHARE = 0.5     # of the bounds, for the probe cells, so that the whole layer passes
MEMORY_CAP = 4 << 30  # bytes of coefficients a fit may reach
CHECK_T = np.array([-1.0, -0.6180339887498949, 0.41421356237309515, 1.0])  # no Chebyshev node of any p
MAX_STEPS = 24
TRANSFORM_CHUNK = 512  # cells per Chebyshev transform
REMNANT = 0.5  # of a layer's thickness: a shell left above it that thin is tried as part of it


def fit_potential(model: GravityModel, r_min: float, r_max: float, *, degree: int | None = None,
                  order: int | None = None, tolerance: float = 1e-12, p: int = 14,
                  progress: Callable[[LayerReport], None] | None = None) -> PotentialFit:
    """Fit the potential of ``model``'s degrees above 2 in the shell ``r_min`` ≤ |x| ≤ ``r_max``.

    Parameters
    ----------
    model : GravityModel
    r_min, r_max : float
        The shell's radii, m; r_min at or above the reference radius.
    degree, order : int, optional
        The truncation, as perturbing_acceleration takes it; degree above 2.
    tolerance : float, optional
        The acceleration's bound relative to GM/r²; each Jacobian entry's is 1e4 · tolerance
        relative to GM/r³.
    p : int, optional
        The Chebyshev degree along each direction of a cell.
    progress : callable, optional
        Called with a LayerReport as each layer's spheres are sampled and checked (``done`` below 1, no
        errors yet) and once the layer has passed (``done`` 1, with its errors); a layer that fails is
        refit with more cells and reported from 0 again.

    Returns
    -------
    PotentialFit

    Raises
    ------
    ValueError
        For arguments out of range (naming the argument), or when the tolerance cannot be met
        with ``p`` within the memory cap (saying what was reached).
    """
    degree, order, tolerance, p = _checked(model, r_min, r_max, degree, order, tolerance, p)
    C = np.array(model.C[:degree + 1, :degree + 1])
    S = np.array(model.S[:degree + 1, :degree + 1])
    C[:, order + 1:] = 0.0
    S[:, order + 1:] = 0.0
    exact = ExactResidual(C, S, degree, order, N_EXACT)
    fitter = _LayerFitter(exact, p, tolerance, degree)
    R = model.reference_radius
    s_top, top = R / r_max, r_max / R
    bounds, cells_per_edge, blocks, worst = [R / r_min], [], [], (0.0, 0.0)
    k_guess = None
    radius = {R / r_min: r_min, s_top: r_max}  # the shell's own radii, not their round trips
    while bounds[-1] > s_top * (1 + 1e-12):
        r0 = 1.0 / bounds[-1]
        k, thickness = fitter.size(r0, top, k_guess, cells_so_far=sum(len(b) for b in blocks))
        s_low = 1.0 / (r0 + thickness)
        if s_low < s_top * (1 + 1e-9):
            s_low = s_top
        for _ in range(MAX_STEPS):
            report = LayerReport(len(blocks), k, radius.get(bounds[-1], R / bounds[-1]), radius.get(s_low, R / s_low),
                                 0.0, None, None)
            tick = _ticks(progress, report, p + 1 + len(CHECK_T))
            coefficients = fitter.fit_layer(k, s_low, bounds[-1], tick)
            value, jacobian = fitter.check_layer(coefficients, k, s_low, bounds[-1], tick)
            ratio = max(value, jacobian)
            if ratio <= 1.0:
                break
            k = max(k + 1, math.ceil(k * ratio ** (1.0 / (p + 1)) * 1.05))
            s_low = bounds[-1] - (bounds[-1] - s_low) / max(ratio ** (1.0 / (p + 1)) * 1.05, 1.05)
            fitter.check_memory(k, sum(len(b) for b in blocks), (value, jacobian))
        else:
            raise _unreachable(tolerance, p, (value, jacobian),
                               f"layer {len(blocks)} still failed at {k} cells per edge")
        blocks.append(coefficients)
        cells_per_edge.append(k)
        bounds.append(s_low)
        worst = (max(worst[0], value), max(worst[1], jacobian))
        if progress is not None:
            progress(dataclasses.replace(report, done=1.0, value=value, jacobian=jacobian))
        k_guess = max(1, k // 2)
    layer_cells = np.array(cells_per_edge, dtype=np.int64)
    first = np.concatenate([[0], np.cumsum(6 * layer_cells ** 2)[:-1]]).astype(np.int64)
    del coefficients  # the last block: _joined frees each once copied
    layout = FittedLayout(np.array(bounds), layer_cells, first, _joined(blocks))
    header = {"layout_version": LAYOUT_VERSION, "p": p, "n_exact": N_EXACT, "degree": degree,
              "order": order, "r_min": float(r_min), "r_max": float(r_max), "GM": float(model.gm),
              "R": float(R), "tolerance": tolerance,
              "max_error": {"value": worst[0] * tolerance, "jacobian": worst[1] * tolerance},
              "model": model_identity(model, degree, order)}
    return PotentialFit(layout, C, S, header)


def _checked(model, r_min, r_max, degree, order, tolerance, p):
    degree, order = truncation(model, degree, order)
    if degree <= N_EXACT:
        raise ValueError(f"degree {degree} leaves nothing to fit: it must be above {N_EXACT}")
    R = model.reference_radius
    if not (math.isfinite(r_min) and r_min >= R):
        raise ValueError(f"r_min {r_min!r} m must be finite and at or above the reference radius {R} m")
    if not (math.isfinite(r_max) and r_max > r_min):
        raise ValueError(f"r_max {r_max!r} m must be finite and above r_min {r_min} m")
    if not (math.isfinite(tolerance) and tolerance > 0):
        raise ValueError(f"tolerance {tolerance!r} must be finite and positive")
    p = operator.index(p)
    if not 2 <= p <= 40:
        raise ValueError(f"p {p} is outside 2 ... 40")
    return degree, order, float(tolerance), p


class _LayerFitter:
    """Fits and checks cells of one layer of the cubed sphere for one field, p and tolerance."""

    def __init__(self, exact: ExactResidual, p: int, tolerance: float, degree: int) -> None:
        self.exact, self.p, self.tolerance, self.degree = exact, p, tolerance, degree
        self.cell_bytes = (p + 1) ** 3 * 8

    def check_memory(self, k, cells_so_far, reached):
        if (cells_so_far + 6 * k * k) * self.cell_bytes > MEMORY_CAP:
            raise _unreachable(self.tolerance, self.p, reached, f"{k} cells per edge would pass the memory cap "
                               f"of {MEMORY_CAP / 2 ** 30:g} GiB")

    def size(self, r0, top, k_guess, cells_so_far):
        """Cells per edge and thickness (in R) for the layer whose bottom is at ``r0``."""
        order = self.p + 1
        k = k_guess or max(1, math.ceil(self.degree / self.p))
        passing, failing, best = None, 0, (math.inf, math.inf)
        for _ in range(MAX_STEPS):
            self.check_memory(k, cells_so_far, best)
            errors = self.probe(k, r0, 0.25 * r0 * 2.0 / k)
            ratio = max(errors) / PROBE_SHARE
            best = min(best, errors, key=max)
            if ratio <= 1.0:
                passing = k if passing is None else min(passing, k)
            else:
                failing = max(failing, k)
            if passing is not None and passing - failing <= max(1, 0.03 * passing):
                break
            aim = k * ratio ** (1.0 / order)
            aim = math.ceil(aim * 1.02) if ratio > 1.0 else math.floor(aim * 1.02)
            if passing is None:
                k = max(aim, failing + 1, math.ceil(1.1 * k) if ratio > 1.0 else 1)
            elif failing < aim < passing and aim != k:
                k = aim
            else:
                k = (failing + passing) // 2
        if passing is None:
            raise _unreachable(self.tolerance, self.p, best, f"no cell size met it in {MAX_STEPS} trials")
        k = passing
        thickness = min(r0 * 2.0 / k, top - r0)
        chosen = None
        for _ in range(6):
            ratio = max(self.probe(k, r0, thickness)) / PROBE_SHARE
            if ratio <= 1.0:
                chosen = thickness if chosen is None else max(chosen, thickness)
                grown = min(thickness * min(ratio ** (-1.0 / order) * 0.98, 4.0), top - r0)
                if grown <= thickness * 1.05:
                    break
                thickness = grown
            else:
                if chosen is not None:
                    break
                thickness *= max(ratio ** (-1.0 / order) * 0.95, 0.3)
        if chosen is None:
            return k, thickness
        if 0 < top - r0 - chosen < REMNANT * chosen and max(self.probe(k, r0, top - r0)) <= PROBE_SHARE:
            chosen = top - r0  # rather than a thin last layer of its own
        return k, chosen

    def probe(self, k, r0, thickness):
        """Largest value and Jacobian errors over their bounds of each face's centre cell and one corner cell.

        Centre cells are a face's widest; the field's roughness differs from place to place, so all six.
        """
        cells = np.array([[face, k // 2, k // 2] for face in range(6)] + [[0, k - 1, k - 1]])
        s_high, s_low = 1.0 / r0, 1.0 / (r0 + thickness)
        coefficients = self.fit_cells(cells, k, s_low, s_high)
        return self.check_cells(coefficients, cells, k, s_low, s_high)

    def fit_layer(self, k, s_low, s_high, tick):
        return self.fit_cells(_layer_cells(k), k, s_low, s_high, tick)

    def check_layer(self, coefficients, k, s_low, s_high, tick):
        return self.check_cells(coefficients, _layer_cells(k), k, s_low, s_high, tick)

    def fit_cells(self, cells, k, s_low, s_high, tick=None):
        """Coefficients (cells, p+1, p+1, p+1) of the potential on ``cells`` (face, i, j) of a layer."""
        t = chebyshev_nodes(self.p)
        face, xi, eta = _angular_points(cells, k, t)
        values = np.empty((len(cells), self.p + 1, self.p + 1, self.p + 1))
        for c, s in enumerate(s_low + (t + 1) * 0.5 * (s_high - s_low)):
            r = 1.0 / s
            values[..., c] = self.exact.potential(r, point_on_face(face, xi, eta, r)).reshape(
                len(cells), self.p + 1, self.p + 1)
            if tick is not None:
                tick()
        for start in range(0, len(cells), TRANSFORM_CHUNK):  # in place: no layer-sized temporaries
            part = slice(start, start + TRANSFORM_CHUNK)
            values[part] = values_to_coefficients(values[part])
        return values

    def check_cells(self, coefficients, cells, k, s_low, s_high, tick=None):
        """Largest value and Jacobian errors over their bounds at the cells' check points."""
        face, xi, eta = _angular_points(cells, k, CHECK_T)
        m = len(CHECK_T)
        index = np.repeat(np.arange(len(cells)), m * m)
        t_angles = np.stack([np.tile(np.repeat(CHECK_T, m), len(cells)), np.tile(CHECK_T, len(cells) * m)],
                            axis=1)
        scale = np.tile([k, k, 2.0 / (s_high - s_low)], (len(index), 1)).astype(np.float64)
        value, jacobian = 0.0, 0.0
        for t_s in CHECK_T:
            r = 1.0 / (s_low + (t_s + 1) * 0.5 * (s_high - s_low))
            x, a, J = self.exact.acceleration_and_jacobian(r, face, xi, eta)
            t = np.concatenate([t_angles, np.full((len(index), 1), t_s)], axis=1)
            _, gradient, hessian = derivatives_in_space(coefficients, index, t, scale, x, face)
            value = max(value, float(np.max(np.sqrt(((gradient - a) ** 2).sum(axis=1)) * r ** 2)))
            jacobian = max(jacobian, float(np.max(np.abs(hessian - J)) * r ** 3))
            if tick is not None:
                tick()
        return value / self.tolerance, jacobian / (JACOBIAN_FACTOR * self.tolerance)


def _ticks(progress, report, steps):
    """A callable that reports ``report`` one step of ``steps`` further each call (the last one is left to the
    layer's own report, with its errors); None without a callback."""
    if progress is None:
        return None
    count = iter(range(1, steps))

    def tick():
        step = next(count, None)
        if step is not None:
            progress(dataclasses.replace(report, done=step / steps))
    return tick


def _unreachable(tolerance, p, reached, why):
    """The ValueError of a tolerance the fit cannot meet, with the best it reached (fractions of the bounds)."""
    return ValueError(f"tolerance {tolerance:g} cannot be met at p = {p}: {why}; the fit reached "
                      f"{reached[0]:.3g} of the value bound and {reached[1]:.3g} of the Jacobian bound")


def _joined(blocks):
    """The layers' coefficients in one array, each block freed once copied: at most one layer more than the
    result is held."""
    joined = np.empty((sum(len(block) for block in blocks),) + blocks[0].shape[1:])
    start = 0
    while blocks:
        block = blocks.pop(0)
        joined[start:start + len(block)] = block
        start += len(block)
    return joined


def _layer_cells(k):
    """(face, i, j) of a layer's 6 k² cells, in the layout's order."""
    face, i, j = np.meshgrid(np.arange(6), np.arange(k), np.arange(k), indexing="ij")
    return np.stack([face.ravel(), i.ravel(), j.ravel()], axis=1)


def _angular_points(cells, k, t):
    """Face, ξ and η of each cell's points at local t × t (cell-major, ξ's t before η's)."""
    m = len(t)
    face = np.repeat(cells[:, 0], m * m)
    xi = ((cells[:, 1, None, None] * 2 + 1 + t[None, :, None]) / k - 1 + 0 * t[None, None, :]).ravel()
    eta = ((cells[:, 2, None, None] * 2 + 1 + t[None, None, :]) / k - 1 + 0 * t[None, :, None]).ravel()
    return face, xi, eta
