"""A fitted potential: its layout's arrays, the model truncated to its degree and order, and its header."""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np

from .fitted_layout import FittedLayout

LAYOUT_VERSION = 1


@dataclass(frozen=True)
class LayerReport:
    """How far the fit of one layer is, as a progress callback receives it.

    ``done`` is the share of the layer's sampled and checked spheres; once it is 1, ``value``
    and ``jacobian`` are the layer's largest errors over the tolerance and over 1e4 · tolerance
    (relative to GM/r² and GM/r³) at its check points, None before.
    """

    layer: int
    cells_per_edge: int
    bottom: float  # m
    top: float  # m
    done: float
    value: float | None
    jacobian: float | None


@dataclass(frozen=True)
class PotentialFit:
    """What fit_potential made: the layout, the model's coefficients it keeps, the scalars of the header."""

    layout: FittedLayout
    C: np.ndarray  # the model truncated to the fit's degree and order
    S: np.ndarray
    header: dict   # JSON values: p, n_exact, degree, order, r_min, r_max, GM, R, tolerance, max_error, model

    def arrays(self) -> dict[str, np.ndarray]:
        """The named arrays of a fitted-field file."""
        layout = self.layout
        return {"layer_s": layout.layer_s, "layer_cells": layout.layer_cells,
                "layer_first_cell": layout.layer_first_cell, "coefficients": layout.coefficients,
                "C": self.C, "S": self.S}

    @classmethod
    def from_file(cls, field_file) -> "PotentialFit":
        """The fit a FieldFile holds (arrays copied out of the mapping)."""
        array = lambda name: np.array(field_file.arrays[name])  # noqa: E731
        layout = FittedLayout(array("layer_s"), array("layer_cells"), array("layer_first_cell"),
                              array("coefficients"))
        return cls(layout, array("C"), array("S"), dict(field_file.header))
