"""EGM96 to degree 4 as the package ships it: the published values (Lemoine
et al. 1998, NASA/TP-1998-206861) in velmaris_harmonics/examples, the tests'
one copy of them.

The file is read here by splitting its lines, apart from the package's
loader, so that the loader's tests check it against an independent reading.
"""

from pathlib import Path

import numpy as np

FILE = Path(__file__).resolve().parents[2] / "python" / "velmaris_harmonics" / "examples" / "egm96_degree4.gfc"


def _read():
    keywords, coefficients = {}, {}
    for words in map(str.split, FILE.read_text().splitlines()):
        if words[:1] == ["gfc"] and int(words[1]) >= 2:
            coefficients[int(words[1]), int(words[2])] = (words[3], words[4])
        elif len(words) == 2:
            keywords[words[0]] = words[1]
    return keywords, coefficients


# Header keywords and (n, m): (C, S) of degrees 2 to 4, fully normalised, as texts of the file.
KEYWORDS, COEFFICIENTS = _read()

GM = float(KEYWORDS["earth_gravity_constant"])  # m³/s²
REFERENCE_RADIUS = float(KEYWORDS["radius"])  # m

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
