"""The gravity model behind whatever a grid is asked of."""

from __future__ import annotations

from .._models.model import GravityModel


def grid_model(field: object) -> GravityModel:
    """The GravityModel whose grid ``field`` has; TypeError for anything else.

    A field fitted to a model's values gives that exact model's grid: it is
    accepted here once it exists, by returning its model.
    """
    if isinstance(field, GravityModel):
        return field
    raise TypeError(f"a grid is made of a GravityModel, not of {type(field).__name__}")
