"""Headers read where their meaning is unambiguous: byte-order marks, letter case, tide systems."""

import numpy as np
import pytest

from helpers import egm96
import velmaris_harmonics as vh
from helpers.lunar_field import LUNAR_COEFFICIENTS
from helpers.model_texts import icgem_text, shadr_text

pytestmark = pytest.mark.numpy_only

BOM = b"\xef\xbb\xbf"
ICGEM = icgem_text(egm96.COEFFICIENTS).encode()


def load_bytes(tmp_path, data, name="model.gfc", **arguments):
    path = tmp_path / name
    path.write_bytes(data)
    return (vh.load_icgem if name.endswith(".gfc") else vh.load_shadr)(path, **arguments)


def assert_same_coefficients(model, expected):
    np.testing.assert_array_equal(model.C, expected.C)
    np.testing.assert_array_equal(model.S, expected.S)


@pytest.mark.parametrize("text", [
    BOM + b"product_type gravity_field\n" + ICGEM.split(b"product_type", 1)[1].split(b"\n", 1)[1],  # right before it
    BOM + ICGEM,                                                                          # before free text
    ICGEM.replace(b"begin_of_head", BOM + b"begin_of_head"),                              # on a later line
    ICGEM.replace(b"product_type", b"  " + BOM + b"product_type"),                        # after blanks
], ids=["before product_type on line 1", "before free text", "before begin_of_head", "after blanks"])
def test_byte_order_mark_before_the_first_keyword(tmp_path, text):
    assert_same_coefficients(load_bytes(tmp_path, text), load_bytes(tmp_path, ICGEM, "plain.gfc"))


def test_byte_order_mark_before_a_shadr_header(tmp_path):
    table = shadr_text(LUNAR_COEFFICIENTS, degree=3, order=3).encode()
    model = load_bytes(tmp_path, BOM + table, "bom.tab")
    assert model.reference_radius == 1.738e6
    assert_same_coefficients(model, load_bytes(tmp_path, table, "plain.tab"))


def test_byte_order_mark_inside_a_value_is_not_hidden(tmp_path):
    with pytest.raises(vh.ModelFileError, match="bad number"):
        load_bytes(tmp_path, ICGEM.replace(b"0.6378136300E+07", BOM + b"0.6378136300E+07"))


def test_keywords_and_their_words_in_any_letter_case(tmp_path):
    text = icgem_text(egm96.COEFFICIENTS, errors="formal")
    for word in ("product_type", "gravity_field", "modelname", "earth_gravity_constant", "radius", "max_degree",
                 "errors", "formal", "norm", "fully_normalized", "tide_system", "tide_free", "end_of_head"):
        text = text.replace(word, word.upper() if len(word) % 2 else word.title())
    text = text.replace("\ngfc", "\nGfc")  # the record key too
    model = load_bytes(tmp_path, text.encode())
    assert (model.name, model.gm, model.error_kind, model.file_normalisation, model.tide_system) == (
        "EGM96", egm96.GM, "formal", "fully_normalised", "tide_free")
    assert_same_coefficients(model, load_bytes(tmp_path, ICGEM, "plain.gfc"))
    assert vh.load_model(tmp_path / "model.gfc").name == "EGM96"


@pytest.mark.parametrize("written, tide_system, details", [
    ("zero_tide", "zero_tide", {}),
    ("tide_free", "tide_free", {}),
    ("mean_tide", "mean_tide", {}),
    ("unknown", "unknown", {}),
    ("Zero_Tide", "zero_tide", {}),
    ("MEAN-TIDE", "mean_tide", {}),
    ("tide_free  (IERS 2010)", "tide_free", {}),
    ("nonsense value", "unknown", {"tide_system": "nonsense value"}),
    ("tidefree", "unknown", {"tide_system": "tidefree"}),
])
def test_tide_system_is_a_documented_value_or_unknown(tmp_path, written, tide_system, details):
    model = load_bytes(tmp_path, icgem_text(egm96.COEFFICIENTS, tide_system=written).encode())
    assert (model.tide_system, dict(model.details)) == (tide_system, details)


def test_tide_system_left_out_is_unknown(tmp_path):
    model = load_bytes(tmp_path, icgem_text(egm96.COEFFICIENTS, omit=("tide_system",)).encode())
    assert (model.tide_system, dict(model.details)) == ("unknown", {})
