"""A header line giving a coefficient's rate (JGM3's J2-DOT) is reported, never dropped without a word."""

import warnings

import numpy as np
import pytest

from helpers import egm96
import velmaris_harmonics as vh
from helpers.model_texts import icgem_text

pytestmark = pytest.mark.numpy_only


def with_header_line(tmp_path, line):
    """EGM96 to degree 4 with ``line`` as free text on line 2 of its header."""
    first, rest = icgem_text(egm96.COEFFICIENTS).split("\n", 1)
    path = tmp_path / "model.gfc"
    path.write_text(f"{first}\n{line}\n{rest}")
    return path


@pytest.mark.parametrize("line", [
    "J2-DOT = -2.6E-11 /YEAR",
    "  j2dot   -0.26D-10  per year, epoch 1986.0",
    "C20-DOT applied to degree 2",
    "c2,0_dot 1.16E-11",
    "dot C20 = 1.16e-11 per year",
])
def test_rate_in_the_header_warns_naming_its_line(tmp_path, line):
    path = with_header_line(tmp_path, line)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        model = vh.load_icgem(path)
    (warning,) = caught
    assert issubclass(warning.category, vh.TimeVariationWarning)
    assert issubclass(warning.category, vh.VelmarisHarmonicsWarning)
    assert str(warning.message).startswith(f"{path}, line 2: the header gives a time variation ({line.strip()!r}), "
                                           f"which is not applied")
    # The model is the file's static field, as if the line were not there.
    np.testing.assert_array_equal(model.C, vh.load_icgem(with_header_line(tmp_path, "free text")).C)


@pytest.mark.parametrize("line", [
    "written by the companion's tests", "Dotson's reprocessing of the 1996 tracking data",
    "dotted lines mark the column titles", "key    L    M    C    S    sigma C    sigma S",
])
def test_other_header_text_is_silent(tmp_path, line):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        vh.load_icgem(with_header_line(tmp_path, line))


def test_a_rate_after_the_header_is_no_header_line(tmp_path):
    """A 'dot' record is refused as a time-variable record, not reported as header text."""
    path = tmp_path / "model.gfc"
    path.write_text(icgem_text(egm96.COEFFICIENTS, extra_records=["dot 2 0 1.0E-11 0.0E+00"]))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(vh.ModelFileError, match="time-variable record 'dot'"):
            vh.load_icgem(path)
