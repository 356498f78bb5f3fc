"""Files cut at every byte: each is refused at the line where it stops, or is the whole model.

The expected outcome of each cut comes from the text alone: a cut at a line
end leaves the records after it missing, and the message names the first of
them; a cut inside a record leaves that record without its line end.
"""

import re

import numpy as np
import pytest

from helpers import egm96
import velmaris_harmonics as vh
from helpers.lunar_field import LUNAR_COEFFICIENTS
from helpers.model_texts import icgem_text, shadr_text

pytestmark = pytest.mark.numpy_only

ICGEM = icgem_text(egm96.COEFFICIENTS).encode()
SHADR = shadr_text(LUNAR_COEFFICIENTS, degree=3, order=3).encode()  # CRLF lines


def record_keys(text, separator):
    """{line number: (n, m)} of the coefficient records of degrees 2 up."""
    keys = {}
    for number, line in enumerate(text.decode().splitlines(), start=1):
        found = re.match(rf"^(?:gfc)?\s*(\d+)\s*{separator}\s*(\d+)\s*{separator}", line)
        if found and int(found[1]) >= 2:
            keys[number] = (int(found[1]), int(found[2]))
    return keys


def expected_refusal(text, cut, keys):
    """(line, phrases of the message) for the text cut after ``cut`` bytes, within the records."""
    kept = text[:cut]
    lines_before, last = kept.count(b"\n"), kept.rsplit(b"\n", 1)[-1]
    if last.strip() and not last.endswith(b"\r"):  # a CR alone ends a line too
        return lines_before + 1, ["the file ends inside this record (no line end follows it)"]
    stopped = lines_before + (2 if last else 1)  # after the last line read, blank or not
    missing = sorted(line for line in keys if line > lines_before + last.endswith(b"\r"))
    n, m = keys[missing[0]]
    return stopped, ["the file ends before the model is complete",
                     f"{len(missing)} of the {len(keys)} records of degrees 2 to",
                     f"the first of degree {n} and order {m}"]


@pytest.mark.parametrize("name, text, separator, load", [
    ("model.gfc", ICGEM, "", vh.load_icgem),
    ("model.tab", SHADR, ",", vh.load_shadr),
], ids=["icgem", "shadr"])
def test_every_cut_is_refused_where_the_file_stops(tmp_path, name, text, separator, load):
    keys = record_keys(text, separator)
    path = tmp_path / name
    whole = load_bytes(path, text, load)
    loaded = []
    records_start = sum(len(line) for line in text.splitlines(keepends=True)[:min(keys) - 1])
    for cut in range(len(text)):
        path.write_bytes(text[:cut])
        try:
            model = load(path)
        except vh.ModelFileError as error:
            if cut >= records_start:  # in the header any refusal will do
                line, phrases = expected_refusal(text, cut, keys)
                assert error.line == line, cut
                assert all(phrase in error.reason for phrase in phrases), (cut, error.reason)
            continue
        assert_same_model(model, whole)
        loaded.append(cut)
    # Only a cut between the CR and the LF of the last record leaves a whole file.
    assert loaded == ([len(text) - 1] if text.endswith(b"\r\n") else [])


def test_capped_load_needs_only_its_triangle(tmp_path):
    path = tmp_path / "model.gfc"
    whole = load_bytes(path, ICGEM, vh.load_icgem, max_degree=3)
    end_of_triangle = ICGEM.index(b"\n", ICGEM.index(b"gfc    3    3")) + 1
    for cut in range(ICGEM.index(b"gfc    2    0"), len(ICGEM)):
        path.write_bytes(ICGEM[:cut])
        if cut < end_of_triangle:
            with pytest.raises(vh.ModelFileError):
                vh.load_icgem(path, max_degree=3)
        else:
            assert_same_model(vh.load_icgem(path, max_degree=3), whole)


def test_cut_inside_the_last_number_is_refused(tmp_path):
    # The case that loads a coefficient 1e8 too large if a reader trusts the field count: S(4, 4) = 0.3088...E-06 cut to 0.3088.
    path = tmp_path / "model.gfc"
    path.write_bytes(ICGEM[:ICGEM.rindex(b"E-06")])
    with pytest.raises(vh.ModelFileError) as raised:
        vh.load_icgem(path)
    assert raised.value.line == ICGEM.count(b"\n")
    assert "the file ends inside this record" in raised.value.reason


def load_bytes(path, text, load, **arguments):
    path.write_bytes(text)
    return load(path, **arguments)


def assert_same_model(model, whole):
    np.testing.assert_array_equal(model.C, whole.C)
    np.testing.assert_array_equal(model.S, whole.S)
    assert (model.gm, model.reference_radius, model.max_degree, model.max_order) == \
        (whole.gm, whole.reference_radius, whole.max_degree, whole.max_order)
