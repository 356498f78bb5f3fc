"""Published EGM96 values (Lemoine et al. 1998, NASA/TP-1998-206861), degrees 2 to 4."""

import numpy as np

GM = 3.986004415e14        # m³/s²
REFERENCE_RADIUS = 6378136.3  # m

# (n, m): (C, S), fully normalised, as the model's coefficient file gives them.
COEFFICIENTS = {
    (2, 0): ("-0.484165371736E-03", "0.000000000000E+00"),
    (2, 1): ("-0.186987635955E-09", "0.119528012031E-08"),
    (2, 2): ("0.243914352398E-05", "-0.140016683654E-05"),
    (3, 0): ("0.957254173792E-06", "0.000000000000E+00"),
    (3, 1): ("0.202998882184E-05", "0.248513158716E-06"),
    (3, 2): ("0.904627768605E-06", "-0.619025944205E-06"),
    (3, 3): ("0.721072657057E-06", "0.141435626958E-05"),
    (4, 0): ("0.539873863789E-06", "0.000000000000E+00"),
    (4, 1): ("-0.536321616971E-06", "-0.473440265853E-06"),
    (4, 2): ("0.350694105785E-06", "0.662671572540E-06"),
    (4, 3): ("0.990771803829E-06", "-0.200928369177E-06"),
    (4, 4): ("-0.188560802735E-06", "0.308853169333E-06"),
}

# The unnormalised zonal term of degree 2 as EGM96 publishes it, J2 = -C20 (unnormalised).
J2 = 1.0826266835531513e-3


def arrays(size=5):
    """The published C and S of degrees below ``size`` as float arrays of size × size."""
    C = np.zeros((size, size))
    S = np.zeros((size, size))
    for (n, m), (c, s) in COEFFICIENTS.items():
        if n < size:
            C[n, m], S[n, m] = float(c), float(s)
    return C, S
