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
