"""The check that a fitted-field file holds a fitted potential this release can evaluate, beyond its checksums."""

from __future__ import annotations

import math

import numpy as np

from .._common.errors import FittedFieldFileError
from .field_file import FieldFile
from .model_identity import IDENTITY_KEYS
from .potential_fit import LAYOUT_VERSION

HEADER_KEYS = ("layout_version", "p", "n_exact", "degree", "order", "r_min", "r_max", "GM", "R", "tolerance",
               "max_error", "model")
ARRAY_DTYPES = {"layer_s": "float64", "layer_cells": "int64", "layer_first_cell": "int64",
                "coefficients": "float64", "C": "float64", "S": "float64"}


def check_fitted_file(field_file: FieldFile) -> None:
    """Raise FittedFieldFileError, naming the file and what is wrong, unless ``field_file`` holds a whole fit.

    Reads the header and the small layout arrays only (not the coefficients),
    so a file of any size is checked at once.
    """
    fault = _header_fault(field_file.header) or _arrays_fault(field_file.header, field_file.arrays)
    if fault:
        raise FittedFieldFileError(field_file.path, f"not a fitted field this release can read: {fault}")


def _header_fault(header: dict) -> str:
    missing = [key for key in HEADER_KEYS if key not in header]
    if missing:
        return f"the header lacks {', '.join(missing)}"
    if header["layout_version"] != LAYOUT_VERSION:
        return f"layout version {header['layout_version']!r}, where this release reads {LAYOUT_VERSION}"
    if not all(_is_int(header[key]) for key in ("p", "n_exact", "degree", "order")):
        return "p, n_exact, degree and order must be integers"
    if not (1 <= header["p"] and 2 <= header["n_exact"] < header["degree"] and 0 <= header["order"] <= header["degree"]):
        return (f"p {header['p']}, n_exact {header['n_exact']}, degree {header['degree']} and order "
                f"{header['order']} are out of range")
    if not all(_is_positive(header[key]) for key in ("r_min", "r_max", "GM", "R", "tolerance")):
        return "r_min, r_max, GM, R and tolerance must be finite and positive"
    if not header["R"] <= header["r_min"] < header["r_max"]:
        return f"the shell {header['r_min']} to {header['r_max']} m does not lie above R {header['R']} m"
    errors = header["max_error"]
    if not (isinstance(errors, dict) and all(_is_number(errors.get(key)) for key in ("value", "jacobian"))):
        return "max_error must hold the numbers value and jacobian"
    model = header["model"]
    if not (isinstance(model, dict) and all(key in model for key in IDENTITY_KEYS)):
        return f"the model's identity must hold {', '.join(IDENTITY_KEYS)}"
    if (model["degree"], model["order"]) != (header["degree"], header["order"]):
        return (f"the model's identity gives degree {model['degree']} and order {model['order']}, the fit "
                f"{header['degree']} and {header['order']}")
    return ""


def _arrays_fault(header: dict, arrays) -> str:
    for name, dtype in ARRAY_DTYPES.items():
        if name not in arrays:
            return f"the array {name!r} is missing"
        if arrays[name].dtype != np.dtype(dtype):
            return f"the array {name!r} is {arrays[name].dtype}, not {dtype}"
    layer_s, cells, first = arrays["layer_s"], arrays["layer_cells"], arrays["layer_first_cell"]
    layers = len(cells)
    if layers < 1 or layer_s.shape != (layers + 1,) or first.shape != (layers,):
        return (f"the layer arrays' shapes {layer_s.shape}, {cells.shape} and {first.shape} do not describe "
                "layers")
    if not (np.all(np.isfinite(layer_s)) and np.all(np.diff(layer_s) < 0) and layer_s[-1] > 0):
        return "layer_s must be finite, positive and strictly decreasing"
    R = header["R"]
    if not (math.isclose(layer_s[0], R / header["r_min"], rel_tol=1e-12)
            and math.isclose(layer_s[-1], R / header["r_max"], rel_tol=1e-12)):
        return "layer_s does not span the shell r_min to r_max"
    if np.any(cells < 1):
        return "layer_cells must be positive"
    count = 6 * cells.astype(np.int64) ** 2
    if not np.array_equal(first, np.concatenate([[0], np.cumsum(count)[:-1]])):
        return "layer_first_cell does not follow layer_cells"
    side = header["p"] + 1
    expected = (int(count.sum()), side, side, side)
    if arrays["coefficients"].shape != expected:
        return f"the coefficients' shape {arrays['coefficients'].shape} is not {expected}"
    square = (header["degree"] + 1, header["degree"] + 1)
    if arrays["C"].shape != square or arrays["S"].shape != square:
        return f"C and S must be {square}"
    return ""


def _is_int(value) -> bool:
    return isinstance(value, int) and not isinstance(value, bool)


def _is_number(value) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


def _is_positive(value) -> bool:
    return _is_number(value) and value > 0
