# Typed stub of the extension velmaris_harmonics_native. The parameters are
# positional only, as the binding declares them: the cosine and sine
# coefficient matrices (any array-like of numbers, converted to float64) and
# the degree and order (integers that fit 32 bits).
from typing import SupportsIndex

import asset_asrl.VectorFunctions
import numpy.typing

__version__: str
asset_version: str

def acceleration_function(
    C: numpy.typing.ArrayLike,
    S: numpy.typing.ArrayLike,
    degree: SupportsIndex,
    order: SupportsIndex,
    /,
) -> asset_asrl.VectorFunctions.VectorFunction: ...

# A fitted-field file's coefficients (memory-mapped) with its small layout
# arrays and the series the fit was made from.
def fitted_acceleration_function(
    path: str,
    coefficients_offset: SupportsIndex,
    p: SupportsIndex,
    cell_count: SupportsIndex,
    layer_s: numpy.typing.ArrayLike,
    layer_cells: numpy.typing.ArrayLike,
    layer_first_cell: numpy.typing.ArrayLike,
    exact_degree: SupportsIndex,
    C: numpy.typing.ArrayLike,
    S: numpy.typing.ArrayLike,
    degree: SupportsIndex,
    order: SupportsIndex,
    /,
) -> asset_asrl.VectorFunctions.VectorFunction: ...
