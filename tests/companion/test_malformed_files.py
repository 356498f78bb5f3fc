"""Malformed model files: each gives a ModelFileError naming the file and the line, and leaves nothing."""

import gc
import tracemalloc

import pytest

from helpers import egm96
import velmaris_harmonics as vh
from helpers.lunar_field import LUNAR_COEFFICIENTS
from helpers.large_files import write_large_icgem
from helpers.model_texts import icgem_text, shadr_header, shadr_record

pytestmark = pytest.mark.numpy_only


def gfc(*records, **header):
    """The EGM96 file with ``records`` on lines 14 and on."""
    return icgem_text(egm96.COEFFICIENTS, extra_records=records, **header)


def tab(*records, **header):
    """The lunar-like SHADR table (records on lines 2 to 8) with ``records`` on lines 9 and on."""
    lines = [shadr_header(**{"degree": 3, "order": 3, **header})]
    lines += [shadr_record(n, m, c, s) for (n, m), (c, s) in LUNAR_COEFFICIENTS.items()]
    return "\r\n".join(lines + list(records)) + "\r\n"


# (case, file name, text, line, what the message says)
MALFORMED = [
    ("missing keyword", "model.gfc", icgem_text(egm96.COEFFICIENTS, omit=("radius",)), 11,
     "the header lacks the keyword 'radius'"),
    ("missing GM keyword", "model.gfc", icgem_text(egm96.COEFFICIENTS, omit=("earth_gravity_constant",)), 11,
     "the header lacks the keyword 'earth_gravity_constant' (or 'gravity_constant')"),
    ("no end of header", "model.gfc", "product_type gravity_field\nmodelname x\n", 3,
     "the file ends before 'end_of_head'"),
    ("bad header number", "model.gfc", icgem_text(egm96.COEFFICIENTS, radius="6378.1363km"), 6,
     "bad number '6378.1363km' for radius"),
    ("truncated record", "model.gfc", gfc("gfc    2    0  -0.484165371736E-03"), 14,
     "a 'gfc' record has 5 fields (key, degree, order, C, S), this one has 4"),
    ("truncated sigmas", "model.gfc", gfc("gfc 2 0 -0.484165371736E-03 0.0", errors="formal"), 14,
     "a 'gfc' record has 7 fields (key, degree, order, C, S and the standard deviations of errors 'formal'), "
     "this one has 5"),
    ("bad number", "model.gfc", gfc("gfc 2 0 -0.48416x5371736E-03 0.0"), 14,
     "bad number '-0.48416x5371736E-03' for C"),
    ("bad degree", "model.gfc", gfc("gfc 2.0 0 1.0E-06 0.0"), 14, "bad integer '2.0' for the degree"),
    ("degree above max_degree", "model.gfc", gfc("gfc 5 0 1.0E-07 0.0"), 14,
     "degree 5 is above the file's maximum degree 4"),
    ("order above degree", "model.gfc", gfc("gfc 2 3 1.0E-07 0.0"), 14, "order 3 is above degree 2"),
    ("same (n, m) twice", "model.gfc", gfc("gfc 2 0 -0.484165371736E-03 0.0"), 15,
     "coefficients of degree 2 and order 0 given twice, first on line 14"),
    ("NaN", "model.gfc", gfc("gfc 3 1 NaN 0.0"), 14, "non-finite value 'NaN' for C"),
    ("overflowing number", "model.gfc", gfc("gfc 3 1 1.0 1.0D+999"), 14, "non-finite value '1.0D+999' for S"),
    ("empty file", "model.gfc", "", 1, "the file is empty"),
    ("header field missing", "model.tab", ",".join(shadr_header().split(",")[:7]) + "\r\n", 1,
     "a header record has 8 comma-separated fields (reference radius (km), GM (km³/s²), GM uncertainty "
     "(km³/s²), degree, order, normalisation state, reference longitude (deg), reference latitude (deg)), "
     "this one has 7"),
    ("bad header number", "model.tab", tab().replace("1.7380000000000000E+03", "1.738E+03km", 1), 1,
     "bad number '1.738E+03km' for the reference radius"),
    ("truncated record", "model.tab", tab("    3,    2, 1.0E-06, 2.0E-06, 1.0E-12"), 9,
     "a coefficient record has 6 comma-separated fields (degree, order, C, S, sigma C, sigma S), this one has 5"),
    ("bad number", "model.tab", tab(shadr_record(3, 2, "1.0E-0.6", "0.0")), 9, "bad number '1.0E-0.6' for C"),
    ("degree above the header's", "model.tab", tab(shadr_record(4, 0, "1.0E-06", "0.0")), 9,
     "degree 4 is above the file's maximum degree 3"),
    ("order above degree", "model.tab", tab(shadr_record(2, 3, "1.0E-06", "0.0")), 9, "order 3 is above degree 2"),
    ("order above the header's", "model.tab", tab(order=2), 8,
     "order 3 is above the file's maximum order 2"),
    ("same (n, m) twice", "model.tab", tab(shadr_record(2, 2, "1.0E-06", "0.0")), 9,
     "coefficients of degree 2 and order 2 given twice, first on line 4"),
    ("infinity", "model.tab", tab(shadr_record(3, 2, "Infinity", "0.0")), 9, "non-finite value 'Infinity' for C"),
    ("empty file", "model.tab", "", 1, "the file is empty"),
]


@pytest.mark.parametrize("case, name, text, line, reason", MALFORMED, ids=[f"{c[1][-3:]}: {c[0]}" for c in MALFORMED])
def test_malformed_file_names_file_and_line(tmp_path, case, name, text, line, reason):
    path = tmp_path / name
    path.write_text(text, newline="")
    load = vh.load_icgem if name.endswith(".gfc") else vh.load_shadr
    with pytest.raises(vh.ModelFileError) as raised:
        load(path)
    error = raised.value
    assert (error.path, error.line) == (str(path), line)
    assert str(error).startswith(f"{path}, line {line}: ")
    assert reason in error.reason


def test_failed_load_keeps_nothing(tmp_path):
    degree = 300
    path = tmp_path / "broken_at_the_end.gfc"
    write_large_icgem(path, degree, tail=["gfc 2 0 1.0E-03 0.0 1.0E-12 1.0E-12"])
    last_line = 8 + (degree + 1) * (degree + 2) // 2 + 1  # 8 header lines, the records, the tail
    gc.collect()
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        with pytest.raises(vh.ModelFileError) as raised:
            vh.load_icgem(path)
        gc.collect()
        kept = tracemalloc.get_traced_memory()[0] - before
    finally:
        tracemalloc.stop()
    assert raised.value.line == last_line
    # C, S and the table's line index of degree 300 take 2.2 MB; the error object keeps a few hundred bytes.
    assert kept < 50_000
    assert not [o for o in gc.get_objects() if isinstance(o, vh.GravityModel)]
