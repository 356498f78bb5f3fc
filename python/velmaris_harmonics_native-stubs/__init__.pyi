# Typed stub of the extension velmaris_harmonics_native. The signature is the
# one the binding layer generates (see acceleration_function.__doc__): four
# positional parameters arg0 ... arg3; keyword arguments are not accepted.
# m and n in the matrix type are the binding layer's dimension names, not
# Python names: any shape converts, and the field checks it.
import asset.VectorFunctions
import numpy

asset_version: str

def acceleration_function(arg0: numpy.ndarray[numpy.float64[m, n]], arg1: numpy.ndarray[numpy.float64[m, n]], arg2: int, arg3: int) -> asset.VectorFunctions.VectorFunction: ...
