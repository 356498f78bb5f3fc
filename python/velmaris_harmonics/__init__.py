"""Gravity models from files, as ASSET vector functions.

``velmaris_harmonics`` is the pure-Python companion of the extension
``velmaris_harmonics_native``: it reads spherical-harmonic gravity models
from their files and builds the field as an ``asset_asrl`` vector function,
in the caller's units and frame.

Models
------
load_icgem, load_shadr, load_model
    Read an ICGEM ``.gfc`` file or a PDS SHADR table (plain or gzip) into a
    GravityModel: SI units, fully normalised C and S. They need NumPy alone.
GravityModel
    The model: GM, reference radius, coefficients; read-only, picklable.
ModelFileError
    A file that cannot be read as its format describes.
NUMERICAL_DEGREE_LIMIT
    1900: the degree up to which the field's results hold.

Fields
------
nondimensional_acceleration
    The extension's field, GM = 1 and reference radius = 1.
perturbing_acceleration
    a = GM/R² · f(x/R) in the caller's units (``central=True`` adds
    −GM x/|x|³). Positions are body-fixed.
inertial_acceleration
    R(t)ᵀ · a(R(t) x): positions inertial, the body turning by a Rotation.

Rotations
---------
Rotation
    What every rotation offers: ``matrix(t)`` and ``matrix_expression``.
UniformRotation, IAURotation, SpiceRotation, FixedRotation
    A constant spin, the IAU models with periodic terms, SPICE's frames
    over a span, a body that does not turn.

Warnings
--------
VelmarisHarmonicsWarning
    Base of the package's warnings: ``MissingCoefficientsWarning``,
    ``NumericalRangeWarning``, ``TimeVariationWarning`` and
    ``VelmarisHarmonicsDeprecationWarning``. Each points at the caller's line.

Notes
-----
Frames: a body-fixed position is in the axes of the model's coefficients
(ITRF-like for an Earth model, a principal-axis or mean-Earth frame for a
lunar one); an inertial position is in the frame the Rotation turns from.
``python -m velmaris_harmonics map MODEL --degree N --altitude H`` draws
the radial perturbing acceleration; ``velmaris_harmonics.dask.map_cases``
runs many solves in one field on a Dask cluster (never imported here).

At the reference radius the field's results hold up to degree 1900
(NUMERICAL_DEGREE_LIMIT); above it, terms of high order lose precision at
mid-to-high latitudes, and the loaders warn (NumericalRangeWarning).

Examples
--------
>>> from importlib.resources import files
>>> import numpy as np
>>> import velmaris_harmonics as vh
>>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
>>> model.name, model.max_degree, model.tide_system
('EGM96', 4, 'tide_free')
>>> gravity = vh.perturbing_acceleration(model, length_unit=1000.0)   # km and s
>>> gravity.compute(np.array([7000.0, 0.0, 0.0]))                     # body-fixed km -> km/s²
array([-1.10080665e-05,  1.84173181e-08,  6.13931060e-08])
"""

from ._errors import ModelFileError
from ._functions import nondimensional_acceleration, perturbing_acceleration, total_acceleration
from ._fixed_rotation import FixedRotation
from ._iau_rotation import IAURotation
from ._icgem import load_icgem
from ._inertial_functions import inertial_acceleration
from ._lunar_kernels import write_moon_pa_de421_kernels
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
    "write_moon_pa_de421_kernels",
]

# Reprs, pickles and the API reference show the public path, as NumPy's names do.
for _name in __all__:
    _value = globals()[_name]
    if callable(_value):
        _value.__module__ = __name__
del _name, _value
