# Typed stub of the companion's public interface; the docstrings of the
# modules give the units and rules.
import os
from typing import Mapping

import numpy as np
import numpy.typing as npt
from asset.VectorFunctions import VectorFunction

NUMERICAL_DEGREE_LIMIT: int

class ModelFileError(ValueError):
    path: str
    line: int
    reason: str
    def __init__(self, path: str | os.PathLike[str], line: int, reason: str) -> None: ...

class NumericalRangeWarning(UserWarning): ...

class GravityModel:
    name: str
    gm: float
    reference_radius: float
    max_degree: int
    max_order: int
    C: npt.NDArray[np.float64]
    S: npt.NDArray[np.float64]
    file_normalization: str
    tide_system: str
    error_kind: str
    source: str
    details: Mapping[str, float | str]
    def __init__(self, name: str, gm: float, reference_radius: float, max_degree: int, max_order: int,
                 C: npt.ArrayLike, S: npt.ArrayLike, file_normalization: str = ..., tide_system: str = ...,
                 error_kind: str = ..., source: str = ..., details: Mapping[str, float | str] = ...) -> None: ...

def load_icgem(path: str | os.PathLike[str], max_degree: int | None = None, *,
               missing_as_zero: bool = False) -> GravityModel: ...
def load_shadr(path: str | os.PathLike[str], max_degree: int | None = None,
               name: str | None = None, *, missing_as_zero: bool = False) -> GravityModel: ...
def load_model(path: str | os.PathLike[str], max_degree: int | None = None, *,
               missing_as_zero: bool = False) -> GravityModel: ...
def nondimensional_acceleration(model: GravityModel, degree: int | None = None,
                                order: int | None = None) -> VectorFunction: ...
def perturbing_acceleration(model: GravityModel, length_unit: float = 1.0, time_unit: float = 1.0,
                            degree: int | None = None, order: int | None = None) -> VectorFunction: ...
def total_acceleration(model: GravityModel, length_unit: float = 1.0, time_unit: float = 1.0,
                       degree: int | None = None, order: int | None = None) -> VectorFunction: ...
