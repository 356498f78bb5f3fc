"""Reading ICGEM files: header values, coefficients, exponents, normalisation, refusals."""

import math

import numpy as np
import pytest

from helpers import egm96
import velmaris_harmonics as vh
from helpers.model_texts import icgem_text

pytestmark = pytest.mark.numpy_only


def test_published_egm96_file_gives_its_values(egm96_gfc):
    model = vh.load_icgem(egm96_gfc)
    C, S = egm96.arrays()
    C[0, 0] = 1.0
    assert (model.name, model.gm, model.reference_radius) == ("EGM96", egm96.GM, egm96.REFERENCE_RADIUS)
    assert (model.max_degree, model.max_order) == (4, 4)
    assert (model.tide_system, model.error_kind, model.file_normalisation) == ("tide_free", "no", "fully_normalised")
    assert model.C.dtype == np.float64 and model.C.shape == (5, 5)
    np.testing.assert_array_equal(model.C, C)
    np.testing.assert_array_equal(model.S, S)
    assert model.source == str(egm96_gfc)


def test_record_is_read_only(egm96_gfc):
    model = vh.load_icgem(egm96_gfc)
    with pytest.raises(ValueError):
        model.C[2, 0] = 0.0
    with pytest.raises(AttributeError):
        model.gm = 1.0


def test_fortran_exponents_and_other_body_keyword(tmp_path):
    # Planetary files name the constant gravity_constant; old files write D exponents.
    coefficients = {(2, 0): ("-0.484165371736D-03", "0.0D+00"), (2, 1): ("0.0D+00", "0.0D+00"),
                    (2, 2): ("0.243914352398d-05", "-1.40016683654D-6")}
    path = tmp_path / "fortran.gfc"
    path.write_text(icgem_text(coefficients, max_degree=2, gm_keyword="gravity_constant", gm="0.4902800118D+13"))
    model = vh.load_icgem(path)
    assert model.gm == 4.902800118e12
    assert (model.C[2, 0], model.C[2, 2], model.S[2, 2]) == (-0.484165371736e-3, 0.243914352398e-5, -1.40016683654e-6)


@pytest.mark.parametrize("errors", ["calibrated", "formal", "calibrated_and_formal"])
def test_standard_deviation_columns_follow_the_errors_keyword(tmp_path, errors):
    path = tmp_path / "sigmas.gfc"
    path.write_text(icgem_text(egm96.COEFFICIENTS, errors=errors))
    model = vh.load_icgem(path)
    assert model.error_kind == errors
    np.testing.assert_array_equal(model.C, vh.load_icgem(path).C)
    assert model.C[4, 4] == -0.188560802735e-06


def test_unnormalized_model_is_converted(tmp_path):
    # Unnormalised C = normalised C · sqrt((2 - δ)(2n + 1)(n - m)! / (n + m)!), exactly from factorials.
    def unnormalised(n, m, text):
        weight = 1 if m == 0 else 2
        return repr(float(text) * math.sqrt(weight * (2 * n + 1) * math.factorial(n - m) / math.factorial(n + m)))

    coefficients = {key: (unnormalised(*key, c), unnormalised(*key, s)) for key, (c, s) in egm96.COEFFICIENTS.items()}
    coefficients[(2, 0)] = (repr(-egm96.J2), "0.0")  # EGM96's published unnormalised J2
    path = tmp_path / "unnormalized.gfc"
    path.write_text(icgem_text(coefficients, norm="unnormalized"))
    model = vh.load_icgem(path)
    C, S = egm96.arrays()
    assert model.file_normalisation == "unnormalised"
    np.testing.assert_allclose(model.C[2:, :], C[2:, :], rtol=1e-14, atol=0)
    np.testing.assert_allclose(model.S[2:, :], S[2:, :], rtol=1e-14, atol=0)


def test_degree_cap_reads_and_allocates_only_its_triangle(egm96_gfc):
    model = vh.load_icgem(egm96_gfc, max_degree=3)
    C, S = egm96.arrays(4)
    assert model.max_degree == 3 and model.C.shape == (4, 4)
    np.testing.assert_array_equal(model.C[2:], C[2:])
    np.testing.assert_array_equal(model.S[2:], S[2:])


@pytest.mark.parametrize("cap", [1, 5, -1])
def test_degree_cap_outside_the_model_is_refused(egm96_gfc, cap):
    with pytest.raises(ValueError, match=r"max_degree=-?\d is outside 2 \.\.\. 4"):
        vh.load_icgem(egm96_gfc, max_degree=cap)


@pytest.mark.parametrize("key", ["gfct", "trnd", "dot", "acos", "asin"])
def test_time_variable_records_are_refused(tmp_path, key):
    path = tmp_path / "time_variable.gfc"
    record = f"{key}   2    0  1.0E-11  0.0E+00 19500101.0000 20020815.0817 1.0"
    path.write_text(icgem_text(egm96.COEFFICIENTS, max_degree=4, extra_records=[record]))
    with pytest.raises(vh.ModelFileError, match=rf"line 14: time-variable record '{key}'"):
        vh.load_icgem(path)
