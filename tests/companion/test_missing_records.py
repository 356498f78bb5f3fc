"""Each record of degrees 2 up left out: refused by default, zeros with a warning when asked for."""

import warnings

import numpy as np
import pytest

from helpers import egm96
import velmaris_harmonics as vh
from helpers.lunar_field import LUNAR_COEFFICIENTS
from helpers.model_texts import icgem_text, shadr_text
from velmaris_harmonics import MissingCoefficientsWarning

pytestmark = pytest.mark.numpy_only

FORMATS = {
    "model.gfc": (egm96.COEFFICIENTS, lambda coefficients: icgem_text(coefficients), vh.load_icgem),
    "model.tab": (LUNAR_COEFFICIENTS, lambda coefficients: shadr_text(coefficients, degree=3, order=3), vh.load_shadr),
}
LEFT_OUT = [(name, key) for name, (coefficients, _, _) in FORMATS.items() for key in coefficients]


def write_without(tmp_path, name, key):
    coefficients, text, _ = FORMATS[name]
    path = tmp_path / name
    written = text({k: v for k, v in coefficients.items() if k != key})
    path.write_text(written, newline="")
    return path, written.count("\n") + 1, len(coefficients)


@pytest.mark.parametrize("name, key", LEFT_OUT, ids=[f"{name[-3:]} {key}" for name, key in LEFT_OUT])
def test_file_without_one_record_is_refused(tmp_path, name, key):
    path, after_last_line, records = write_without(tmp_path, name, key)
    with pytest.raises(vh.ModelFileError) as raised:
        FORMATS[name][2](path)
    assert raised.value.line == after_last_line
    assert raised.value.path == str(path)
    assert (f"1 of the {records} records of degrees 2 to {3 if name.endswith('tab') else 4} is missing, "
            f"the first of degree {key[0]} and order {key[1]}") in raised.value.reason


@pytest.mark.parametrize("name, key", LEFT_OUT, ids=[f"{name[-3:]} {key}" for name, key in LEFT_OUT])
def test_missing_record_read_as_zero_when_asked(tmp_path, name, key):
    coefficients, _, load = FORMATS[name]
    path, _, records = write_without(tmp_path, name, key)
    with pytest.warns(MissingCoefficientsWarning) as caught:
        model = load(path, missing_as_zero=True)
    (warning,) = caught
    assert str(warning.message) == (f"{path}: 1 of the {records} records of degrees 2 to {model.max_degree} is missing, "
                                    f"the first of degree {key[0]} and order {key[1]}; they are read as zeros")
    assert warning.filename == __file__
    assert (model.C[key], model.S[key]) == (0.0, 0.0)
    for other, (c, s) in coefficients.items():
        if other != key:
            assert (model.C[other], model.S[other]) == (float(c), float(s))


def test_count_and_first_of_many_missing(tmp_path):
    kept = {key: value for key, value in egm96.COEFFICIENTS.items() if key not in {(3, 1), (4, 0), (4, 4)}}
    path = tmp_path / "sparse.gfc"
    path.write_text(icgem_text(kept))
    with pytest.raises(vh.ModelFileError, match=r"3 of the 12 records of degrees 2 to 4 are missing, "
                                                r"the first of degree 3 and order 1 \(missing_as_zero=True"):
        vh.load_icgem(path)
    with pytest.warns(MissingCoefficientsWarning, match="3 of the 12 records"):
        vh.load_icgem(path, missing_as_zero=True)


def test_records_of_degrees_0_and_1_are_not_needed(tmp_path):
    # The field never uses them, and many published files leave degree 1 out.
    path = tmp_path / "no_degree_0.gfc"
    path.write_text(icgem_text(egm96.COEFFICIENTS).replace("gfc 0 0 1.0E+00 0.0E+00\n", ""))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        model = vh.load_icgem(path)
    np.testing.assert_array_equal(model.C[2:], egm96.arrays()[0][2:])


def test_capped_load_needs_no_record_above_its_cap(tmp_path):
    path, _, _ = write_without(tmp_path, "model.gfc", (4, 2))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        model = vh.load_icgem(path, max_degree=3)
    np.testing.assert_array_equal(model.C, egm96.arrays(4)[0] + np.diag([1.0, 0, 0, 0]))
    with pytest.raises(vh.ModelFileError, match="the first of degree 3 and order 3"):
        write_without(tmp_path, "model.gfc", (3, 3))
        vh.load_icgem(tmp_path / "model.gfc", max_degree=3)


def test_orders_above_the_tables_order_are_not_missing(tmp_path):
    # A SHADR table of degree 3 and order 1 holds no record of order 2 or 3.
    coefficients = {key: value for key, value in LUNAR_COEFFICIENTS.items() if key[1] <= 1}
    path = tmp_path / "order1.tab"
    path.write_text(shadr_text(coefficients, degree=3, order=1), newline="")
    assert vh.load_shadr(path).max_order == 1
    del coefficients[(3, 1)]
    path.write_text(shadr_text(coefficients, degree=3, order=1), newline="")
    with pytest.raises(vh.ModelFileError, match="1 of the 4 records of degrees 2 to 3 is missing, the first of degree 3 and order 1"):
        vh.load_shadr(path)
