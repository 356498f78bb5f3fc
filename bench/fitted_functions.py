"""The native vector functions the benchmark compares: a fitted-field file's and the exact series of its model.

Both are nondimensional, as ``acceleration_function`` is: GM = 1, reference
radius 1, body-fixed position in reference radii, the perturbing
acceleration of degrees 2 to N.
"""

from __future__ import annotations

import json

import numpy as np

import velmaris_harmonics_native as native
from velmaris_harmonics._fitted.field_file import read_field_file
from velmaris_harmonics._fitted.file_layout import PREAMBLE


def has_fitted_function() -> bool:
    """Whether the installed extension evaluates fitted fields."""
    return hasattr(native, "fitted_acceleration_function")


def fitted_function(path):
    """The native vector function of the fitted-field file at ``path``, its coefficients mapped by the extension."""
    opened = read_field_file(path, verify=False)
    header, arrays = opened.header, opened.arrays
    return native.fitted_acceleration_function(
        opened.path, array_offset(opened.path, "coefficients"), header["p"], len(arrays["coefficients"]),
        np.array(arrays["layer_s"]), np.array(arrays["layer_cells"]), np.array(arrays["layer_first_cell"]),
        header["n_exact"], np.array(arrays["C"]), np.array(arrays["S"]), header["degree"], header["order"])


def exact_function(path, degree=None):
    """The native series of the model a fitted-field file was made from, at its degree or at ``degree``."""
    opened = read_field_file(path, verify=False)
    degree = opened.header["degree"] if degree is None else degree
    C, S = (np.ascontiguousarray(opened.arrays[name][:degree + 1, :degree + 1]) for name in ("C", "S"))
    return native.acceleration_function(C, S, degree, min(degree, opened.header["order"]))


def array_offset(path, name) -> int:
    """The byte offset of array ``name`` in a fitted-field file, from the file's own table."""
    with open(path, "rb") as file:
        _, _, header_length, _ = PREAMBLE.unpack(file.read(PREAMBLE.size))
        table = json.loads(file.read(header_length))["arrays"]
    return next(entry["offset"] for entry in table if entry["name"] == name)
