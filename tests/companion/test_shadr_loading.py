"""Reading PDS SHADR tables: units, header values, normalisation state, order below degree."""

import math

import numpy as np
import pytest

import velmaris_harmonics as vh
from helpers.lunar_field import LUNAR_COEFFICIENTS
from helpers.model_texts import shadr_text

pytestmark = pytest.mark.numpy_only


def test_table_gives_si_values_and_its_coefficients(lunar_shadr):
    model = vh.load_shadr(lunar_shadr)
    assert model.name == "lunar_field_sha"
    assert model.gm == pytest.approx(4.9028001224452998e12, rel=1e-15)      # km³/s² to m³/s²
    assert model.reference_radius == pytest.approx(1.738e6, rel=1e-15)     # km to m: not the mean radius
    assert (model.max_degree, model.max_order, model.file_normalisation) == (3, 3, "fully_normalised")
    assert model.details["gm_uncertainty"] == pytest.approx(1e5)
    for (n, m), (c, s) in LUNAR_COEFFICIENTS.items():
        assert (model.C[n, m], model.S[n, m]) == (float(c), float(s))


def test_name_and_cap(lunar_shadr):
    model = vh.load_shadr(lunar_shadr, max_degree=2, name="GRGM-like")
    assert model.name == "GRGM-like" and model.C.shape == (3, 3)
    assert model.C[2, 2] == float(LUNAR_COEFFICIENTS[(2, 2)][0])


def test_order_of_field_below_its_degree(tmp_path):
    path = tmp_path / "order2.tab"
    coefficients = {(n, m): (f"{n}.{m}E-06", "1.0E-06" if m else "0.0") for n in (2, 3) for m in range(3)}
    path.write_text(shadr_text(coefficients, degree=3, order=2))
    model = vh.load_shadr(path)
    assert (model.max_degree, model.max_order) == (3, 2)
    assert (model.C[3, 2], model.C[3, 3]) == (3.2e-6, 0.0)
    with pytest.raises(ValueError, match="order 3 is outside 0 ... 2"):
        vh.nondimensional_acceleration(model, order=3)


def test_unnormalized_state_is_converted(tmp_path):
    # Normalised C22 = unnormalised C22 · sqrt(4! / (2 · 5 · 0!)), from factorials.
    path = tmp_path / "unnormalized.tab"
    path.write_text(shadr_text({(2, 0): ("-2.0E-04", "0.0"), (2, 1): ("0.0", "0.0"), (2, 2): ("2.0E-05", "-1.0E-05")},
                               degree=2, order=2, normalisation=0))
    model = vh.load_shadr(path)
    assert model.file_normalisation == "unnormalised"
    assert model.C[2, 0] == pytest.approx(-2.0e-4 / math.sqrt(5), rel=1e-15)
    assert model.C[2, 2] == pytest.approx(2.0e-5 * math.sqrt(24 / 10), rel=1e-15)
    assert model.S[2, 2] == pytest.approx(-1.0e-5 * math.sqrt(24 / 10), rel=1e-15)


def test_load_model_tells_the_formats_apart(lunar_shadr, egm96_gfc):
    assert vh.load_model(lunar_shadr).name == "lunar_field_sha"
    assert vh.load_model(egm96_gfc).name == "EGM96"
    np.testing.assert_array_equal(vh.load_model(egm96_gfc).C, vh.load_icgem(egm96_gfc).C)
