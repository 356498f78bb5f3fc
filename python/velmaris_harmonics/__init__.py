"""Gravity models from files, as ASSET vector functions.

A pure-Python companion of the extension ``velmaris_harmonics_native``:

- ``load_icgem(path, max_degree=None)`` reads an ICGEM ``.gfc`` file and
  ``load_shadr(path, max_degree=None)`` a PDS SHADR table; both return a
  GravityModel (SI units, fully normalised C and S). Plain or gzip files;
  a file that stops before its model is complete, or lacks a record, is
  refused unless ``missing_as_zero=True``. Models pickle, and the loaders and
  GravityModel need NumPy alone.
- ``nondimensional_acceleration(model)`` is the extension's function (GM = 1,
  reference radius = 1); ``perturbing_acceleration(model, length_unit,
  time_unit)`` is a = GM/R² · f(x/R) in the caller's units, and
  ``total_acceleration`` adds the central term. All three take body-fixed
  positions.
- ``inertial_acceleration(model, rotation, ...)`` takes an inertial position
  and the time: R(t)ᵀ · a(R(t) x), with R(t) any ``Rotation``:
  ``SpiceRotation`` (any pair of SPICE frames, exact over a span: the
  Earth's ITRF93, a lunar principal-axis frame), ``UniformRotation`` (IAU
  convention, or matched to a SPICE frame at one epoch by
  ``UniformRotation.from_spice``) or ``IAURotation`` (periodic terms;
  ``IAURotation.moon``).
- ``python -m velmaris_harmonics map MODEL --degree N --altitude H`` draws the
  radial perturbing acceleration over longitude and latitude.
- ``velmaris_harmonics.dask.map_cases`` runs many solves in one field on a
  Dask cluster (the ``[dask]`` extra; this package never imports Dask).

Numerical range: at the reference radius the field's results hold up to
degree 1900 (NUMERICAL_DEGREE_LIMIT); above it, terms of high order lose
precision or vanish at mid-to-high latitudes, and the loaders warn
(NumericalRangeWarning). See ``NUMERICAL_DEGREE_LIMIT``.
"""

from ._errors import ModelFileError
from ._functions import nondimensional_acceleration, perturbing_acceleration, total_acceleration
from ._fixed_rotation import FixedRotation
from ._iau_rotation import IAURotation
from ._icgem import load_icgem
from ._inertial_functions import inertial_acceleration
from ._model import GravityModel
from ._model_files import load_model
from ._numerical_range import NUMERICAL_DEGREE_LIMIT
from ._rotation import Rotation
from ._shadr import load_shadr
from ._spice_rotation import SpiceRotation
from ._uniform_rotation import UniformRotation
from ._warnings import (MissingCoefficientsWarning, NumericalRangeWarning, TimeVariationWarning,
                        VelmarisHarmonicsDeprecationWarning, VelmarisHarmonicsWarning)

__all__ = [
    "GravityModel", "ModelFileError",
    "VelmarisHarmonicsWarning", "MissingCoefficientsWarning", "NumericalRangeWarning", "TimeVariationWarning",
    "VelmarisHarmonicsDeprecationWarning",
    "NUMERICAL_DEGREE_LIMIT",
    "load_icgem", "load_shadr", "load_model",
    "nondimensional_acceleration", "perturbing_acceleration", "total_acceleration",
    "Rotation", "FixedRotation", "UniformRotation", "IAURotation", "SpiceRotation", "inertial_acceleration",
]
