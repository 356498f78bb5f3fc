"""Every field on a grid: the perturbing acceleration and potential by spherical-harmonic synthesis."""

from .acceleration_grid import acceleration_grid
from .field_grid import FieldGrid

__all__ = ["acceleration_grid", "FieldGrid"]
