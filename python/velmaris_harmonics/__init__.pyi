# Typed stub of the companion's public interface; the docstrings of the
# modules give the units and rules.
import os
from typing import Mapping, Protocol, Sequence, runtime_checkable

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

class MissingCoefficientsWarning(UserWarning): ...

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
def inertial_acceleration(model: GravityModel, rotation: Rotation, length_unit: float = 1.0,
                          time_unit: float = 1.0, degree: int | None = None, order: int | None = None,
                          central: bool = False) -> VectorFunction: ...

@runtime_checkable
class Rotation(Protocol):
    def matrix(self, t: float) -> npt.NDArray[np.float64]: ...
    def matrix_expression(self, seconds: VectorFunction) -> VectorFunction: ...

class UniformRotation:
    rate: float
    angle_at_epoch: float
    pole_right_ascension: float
    pole_declination: float
    epoch: float | None
    def __init__(self, rate: float, angle_at_epoch: float = 0.0, pole_right_ascension: float = 0.0,
                 pole_declination: float = ...) -> None: ...
    @classmethod
    def from_spice(cls, body_frame: str, inertial_frame: str, et: float) -> UniformRotation: ...
    def angle(self, t: float) -> float: ...
    def matrix(self, t: float) -> npt.NDArray[np.float64]: ...
    def matrix_expression(self, seconds: VectorFunction) -> VectorFunction: ...

class IAURotation:
    epoch: float
    def __init__(self, epoch: float, right_ascension: Sequence[float], declination: Sequence[float],
                 prime_meridian: Sequence[float], periodic_angles: Sequence[Sequence[float]] = (),
                 right_ascension_sines: Sequence[float] = (), declination_cosines: Sequence[float] = (),
                 prime_meridian_sines: Sequence[float] = ()) -> None: ...
    @classmethod
    def moon(cls, epoch: float) -> IAURotation: ...
    def angles(self, t: float) -> tuple[float, float, float]: ...
    def matrix(self, t: float) -> npt.NDArray[np.float64]: ...
    def matrix_expression(self, seconds: VectorFunction) -> VectorFunction: ...

class SpiceRotation:
    body_frame: str
    inertial_frame: str
    start: float
    stop: float
    rate: float
    def __init__(self, body_frame: str, inertial_frame: str, start: float, stop: float) -> None: ...
    @property
    def duration(self) -> float: ...
    @property
    def knots(self) -> int: ...
    def matrix(self, t: float) -> npt.NDArray[np.float64]: ...
    def matrix_expression(self, seconds: VectorFunction) -> VectorFunction: ...
