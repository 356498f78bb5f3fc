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

Fitted fields
-------------
fit_field
    The field fitted inside a shell by local polynomials: at high degree,
    far faster to evaluate; everything that takes a model takes it.
FittedField
    Such a field, backed by a memory-mapped file; ``save`` keeps it.
load_fitted_field
    A saved field, memory-mapped and checked.
FittedFieldFileError
    A fitted-field file that is damaged, truncated or not one.

Grids
-----
acceleration_grid
    The perturbing acceleration (local axes) and potential on a grid of
    longitude and latitude, by synthesis along latitude rings (the extra
    ``velmaris-harmonics-native[grid]``).
FieldGrid
    Such a grid's arrays; ``to_xarray()`` gives an xarray Dataset.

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

from importlib.metadata import PackageNotFoundError, version

from ._common.errors import FittedFieldFileError, ModelFileError
from ._common.moved_modules import find_moved_modules
from ._common.warnings import (MissingCoefficientsWarning, NumericalRangeWarning, TimeVariationWarning,
                               VelmarisHarmonicsDeprecationWarning, VelmarisHarmonicsWarning)
from ._fields.functions import nondimensional_acceleration, perturbing_acceleration, total_acceleration
from ._fields.inertial_functions import inertial_acceleration
from ._fitted.field_fitting import fit_field, load_fitted_field
from ._fitted.fitted_field import FittedField
from ._frames.fixed_rotation import FixedRotation
from ._frames.iau_rotation import IAURotation
from ._frames.lunar_kernels import write_moon_pa_de421_kernels
from ._frames.rotation import Rotation
from ._frames.spice_rotation import SpiceRotation
from ._frames.uniform_rotation import UniformRotation
from ._grid import FieldGrid, acceleration_grid
from ._models.icgem import load_icgem
from ._models.model import GravityModel
from ._models.model_files import load_model
from ._models.numerical_range import NUMERICAL_DEGREE_LIMIT
from ._models.shadr import load_shadr

__all__ = [
    "GravityModel", "ModelFileError",
    "VelmarisHarmonicsWarning", "MissingCoefficientsWarning", "NumericalRangeWarning", "TimeVariationWarning",
    "VelmarisHarmonicsDeprecationWarning",
    "NUMERICAL_DEGREE_LIMIT",
    "load_icgem", "load_shadr", "load_model",
    "nondimensional_acceleration", "perturbing_acceleration", "total_acceleration",
    "fit_field", "FittedField", "load_fitted_field", "FittedFieldFileError",
    "acceleration_grid", "FieldGrid",
    "Rotation", "FixedRotation", "UniformRotation", "IAURotation", "SpiceRotation", "inertial_acceleration",
    "write_moon_pa_de421_kernels",
]

try:
    __version__ = version("velmaris-harmonics-native")  # the distribution that ships this package
except PackageNotFoundError:  # python/ on the path with no wheel installed
    __version__ = "unknown"

# Pickles made before the package had rooms name its former modules.
find_moved_modules(__name__)
