"""The two shells the fitted-field trade-off is measured on: an Earth-like and a lunar-like field at degree 150.

The Earth case stands in for EGM96 with EGM96's GM, radius and degrees 2 to 4 and
Kaula's rule above (tests/helpers/kaula_field.py); the lunar case is Kaula's rule
2.5e-4/n² throughout with the Moon's GM and a 1738 km radius, from a fixed seed.
"""

from dataclasses import dataclass

import numpy as np


@dataclass(frozen=True)
class ShellCase:
    """A field to fit and the shell and tolerance it is fitted to."""

    name: str
    gm: float  # m³/s²
    radius: float  # reference radius, m
    C: np.ndarray  # fully normalised, (degree + 1)²
    S: np.ndarray
    degree: int
    r_min: float  # m
    r_max: float  # m
    tolerance: float  # relative to GM/r² (value), 1e4 times that to GM/r³ (Jacobian)


def kaula_coefficients(degree, scale, seed):
    """C and S of degrees 2 to ``degree`` drawn by Kaula's rule, RMS ``scale``/n², from ``seed``."""
    rng = np.random.default_rng(seed)
    n = np.arange(degree + 1)[:, None]
    lower = np.tri(degree + 1, dtype=bool)
    rms = scale / np.maximum(n, 1) ** 2
    C = np.where(lower, rng.standard_normal((degree + 1, degree + 1)) * rms, 0.0)
    S = np.where(lower & (np.arange(degree + 1) > 0), rng.standard_normal((degree + 1, degree + 1)) * rms, 0.0)
    C[:2] = S[:2] = 0.0
    return C, S


def earth_case(degree=150):
    """EGM96-like at ``degree``, 200 to 2000 km up, 1e-12."""
    from helpers.kaula_field import kaula_model

    model = kaula_model(degree)
    return ShellCase("Earth (EGM96-like)", model.gm, model.reference_radius, np.asarray(model.C),
                     np.asarray(model.S), degree, model.reference_radius + 200e3,
                     model.reference_radius + 2000e3, 1e-12)


def lunar_case(degree=150):
    """Kaula 2.5e-4/n² with lunar GM and radius at ``degree``, 20 to 500 km up, 1e-11."""
    C, S = kaula_coefficients(degree, 2.5e-4, seed=1738)
    radius = 1738e3
    return ShellCase("Moon (Kaula 2.5e-4/n²)", 4.9028e12, radius, C, S, degree, radius + 20e3,
                     radius + 500e3, 1e-11)
