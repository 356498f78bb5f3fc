"""Every field on a grid: the perturbing acceleration and potential by spherical-harmonic synthesis."""

from ._acceleration_grid import acceleration_grid
from ._field_grid import FieldGrid

__all__ = ["acceleration_grid", "FieldGrid"]
