"""What a field fitted to a model offers the field builders, which take it wherever they take a model.

The fitted field itself lives on a higher floor: the builders see it through
this protocol, and the field gives its own extension function and constants.
"""

from __future__ import annotations

import operator
from typing import Protocol, runtime_checkable

from .._common.asset_imports import vf
from .._models.model import GravityModel
from .function_arguments import truncation


@runtime_checkable
class FittedSource(Protocol):
    """A fitted field as the builders use it: its model's constants, its truncation, its function."""

    name: str
    gm: float                # m³/s²
    reference_radius: float  # m
    degree: int
    order: int

    def native_function(self) -> vf.VectorFunction:
        """The extension's nondimensional function of the field (GM = 1, reference radius = 1)."""


def field_truncation(model: GravityModel | FittedSource, degree: int | None,
                     order: int | None) -> tuple[int, int]:
    """(degree, order) of ``model``: checked against a GravityModel, or a fitted field's own.

    For a fitted field None takes the fit's degree and order; any other
    value is a ValueError naming both: a fit holds one truncation.
    """
    if isinstance(model, GravityModel):
        return truncation(model, degree, order)
    source = fitted_source(model)
    asked = (source.degree if degree is None else operator.index(degree),
             source.order if order is None else operator.index(order))
    if asked != (source.degree, source.order):
        raise ValueError(f"degree {asked[0]} and order {asked[1]} differ from the fitted field's degree "
                         f"{source.degree} and order {source.order}: a fitted field holds the truncation it "
                         "was fitted to (pass None, or fit again)")
    return asked


def fitted_source(model: object) -> FittedSource:
    """``model`` as a fitted field; TypeError for what is neither that nor a GravityModel."""
    if isinstance(model, FittedSource):
        return model
    raise TypeError(f"a field is made of a GravityModel or a FittedField, not of {type(model).__name__}")
