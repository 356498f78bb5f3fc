"""The identity of the model a field was fitted to, and the check that a file belongs to a model."""

from __future__ import annotations

import hashlib

import numpy as np

from .._common.errors import FittedFieldFileError
from .._fields.function_arguments import truncation
from .._models.model import GravityModel
from .field_file import FieldFile

IDENTITY_KEYS = ("name", "gm", "reference_radius", "degree", "order", "coefficients_sha256")


def model_identity(model: GravityModel, degree: int | None = None, order: int | None = None) -> dict:
    """The identity of ``model`` truncated to ``degree`` and ``order``, as a file's header holds it.

    Parameters
    ----------
    model : GravityModel
        The source model.
    degree, order : int, optional
        The truncation, as ``perturbing_acceleration`` takes it; None takes
        the highest the model holds.

    Returns
    -------
    dict
        ``name``, ``gm`` (m³/s²), ``reference_radius`` (m), ``degree``,
        ``order`` and ``coefficients_sha256``: the SHA-256, in hex, of the
        coefficients the truncated field uses, as float64 little-endian: the
        C of degrees 2 to ``degree``, degree by degree, orders 0 to
        min(n, ``order``) within each, then the S in the same order, every
        -0.0 taken as 0.0. Degrees 0 and 1, which the field never uses, and
        coefficients past the truncation do not count, so that a model read
        with a lower cap has the same identity.

    Raises
    ------
    ValueError
        For a degree or order the model does not hold.
    """
    degree, order = truncation(model, degree, order)
    # Row by row of the triangle: n = 2 ... degree, m = 0 ... min(n, order).
    rows = np.repeat(np.arange(2, degree + 1), [min(n, order) + 1 for n in range(2, degree + 1)])
    columns = np.concatenate([np.arange(min(n, order) + 1) for n in range(2, degree + 1)])
    used = np.concatenate([model.C[rows, columns], model.S[rows, columns]]) + 0.0  # -0.0 + 0.0 is 0.0
    return {"name": model.name, "gm": float(model.gm), "reference_radius": float(model.reference_radius),
            "degree": degree, "order": order,
            "coefficients_sha256": hashlib.sha256(used.astype("<f8").tobytes()).hexdigest()}


def identity_differences(identity: dict, model: GravityModel, degree: int | None = None,
                         order: int | None = None) -> list[str]:
    """What differs between a file's ``identity`` and ``model`` truncated to ``degree`` and ``order``.

    Returns
    -------
    list of str
        One text per differing field, e.g. ``"gm: 398600441500000.0 in the
        file, 4902800066000.0 in the model"``, in the order of
        ``model_identity``; empty when they match.
    """
    expected = model_identity(model, degree, order)
    return [f"{key}: {identity.get(key)!r} in the file, {expected[key]!r} in the model"
            for key in IDENTITY_KEYS if identity.get(key) != expected[key]]


def check_model_identity(field_file: FieldFile, model: GravityModel, degree: int | None = None,
                         order: int | None = None) -> None:
    """Raise FittedFieldFileError unless ``field_file`` was fitted to ``model`` at ``degree`` and ``order``.

    The file's identity is its header's ``"model"``. A ``degree`` of None
    takes the file's, and so does an ``order`` of None beside it; an
    ``order`` of None beside a degree takes the highest of that degree, as
    ``perturbing_acceleration`` does. The error names the file and each
    field that differs, or the degree the model does not hold.
    """
    identity = field_file.header.get("model")
    if not isinstance(identity, dict):
        raise FittedFieldFileError(field_file.path, "the header holds no model identity under 'model'")
    if degree is None:
        degree, order = identity.get("degree"), identity.get("order") if order is None else order
    try:
        differences = identity_differences(identity, model, degree, order)
    except (TypeError, ValueError) as error:  # a truncation the model does not hold
        differences = [str(error)]
    if differences:
        raise FittedFieldFileError(field_file.path, f"the file was fitted to another model than {model.name!r}: "
                                                    + "; ".join(differences))
