# Typed stub of the extension velmaris_harmonics_native. At run time the
# binding layer's generated signature (acceleration_function.__doc__) names
# four positional parameters arg0 ... arg3: the cosine and sine coefficient
# matrices (any array-like of numbers, converted to float64) and the degree
# and order (integers that fit 32 bits). Keyword arguments are not accepted.
from typing import SupportsIndex

import asset_asrl.VectorFunctions
import numpy.typing

asset_version: str

def acceleration_function(
    arg0: numpy.typing.ArrayLike,
    arg1: numpy.typing.ArrayLike,
    arg2: SupportsIndex,
    arg3: SupportsIndex,
    /,
) -> asset_asrl.VectorFunctions.VectorFunction: ...
