import sys
from pathlib import Path

import pytest

# The independent closed-form reference of the field lives beside the module's tests.
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "python"))

import egm96  # noqa: E402
from model_texts import icgem_text, shadr_text  # noqa: E402


@pytest.fixture
def egm96_gfc(tmp_path):
    """The published EGM96 values to degree 4, as an ICGEM file."""
    path = tmp_path / "egm96_degree4.gfc"
    path.write_text(icgem_text(egm96.COEFFICIENTS))
    return path


# Lunar-sized coefficients (made up) with the Moon's GM; the SHADR reference
# radius, 1738 km, differs from the Moon's mean radius, 1737.4 km.
LUNAR_COEFFICIENTS = {
    (2, 0): ("-9.0881083805445998E-05", "0.0000000000000000E+00"),
    (2, 1): ("2.7407998493893000E-10", "-1.5453500000000000E-09"),
    (2, 2): ("3.4673034813540001E-05", "1.6608350000000000E-08"),
    (3, 0): ("-3.1980000000000000E-06", "0.0000000000000000E+00"),
    (3, 1): ("2.6366000000000000E-05", "5.4639999999999999E-06"),
}


@pytest.fixture
def lunar_shadr(tmp_path):
    """A degree-3 lunar-like field as a SHADR table."""
    path = tmp_path / "lunar_field_sha.tab"
    path.write_text(shadr_text(LUNAR_COEFFICIENTS, degree=3, order=3), newline="")
    return path
