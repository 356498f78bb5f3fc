"""Gzip-compressed model files: told by their contents, read as if plain, refused when cut or damaged."""

import gzip

import numpy as np
import pytest

from helpers import egm96
import velmaris_harmonics as vh
from helpers.lunar_field import LUNAR_COEFFICIENTS
from helpers.model_texts import icgem_text, shadr_text

pytestmark = pytest.mark.numpy_only

PLAIN = {
    "icgem": icgem_text(egm96.COEFFICIENTS, errors="formal").encode(),
    "shadr": shadr_text(LUNAR_COEFFICIENTS, degree=3, order=3).encode(),
}


@pytest.mark.parametrize("kind, name", [
    ("icgem", "model.gfc.gz"), ("icgem", "model.gz"), ("icgem", "no_suffix"),
    ("shadr", "model.tab.gz"), ("shadr", "model.gz"), ("shadr", "no_suffix"),
])
def test_compressed_file_reads_as_the_plain_one(tmp_path, kind, name):
    plain = tmp_path / "plain"
    plain.write_bytes(PLAIN[kind])
    compressed = tmp_path / name
    compressed.write_bytes(gzip.compress(PLAIN[kind]))
    load = vh.load_icgem if kind == "icgem" else vh.load_shadr
    expected, model = load(plain), load(compressed)
    np.testing.assert_array_equal(model.C, expected.C)
    np.testing.assert_array_equal(model.S, expected.S)
    assert (model.gm, model.reference_radius, model.max_degree) == (expected.gm, expected.reference_radius,
                                                                    expected.max_degree)
    assert vh.load_model(compressed).name == ("EGM96" if kind == "icgem" else compressed.name.split(".")[0])


def test_line_numbers_are_those_of_the_uncompressed_text(tmp_path):
    text = icgem_text(egm96.COEFFICIENTS, extra_records=["gfc 3 1 0.12x 0.0"])
    path = tmp_path / "model.gfc.gz"
    path.write_bytes(gzip.compress(text.encode()))
    with pytest.raises(vh.ModelFileError, match=r"model\.gfc\.gz, line 14: bad number '0\.12x' for C"):
        vh.load_icgem(path)


def test_plain_file_with_a_gz_name_is_read_as_plain(tmp_path):
    path = tmp_path / "not_compressed.gfc.gz"
    path.write_bytes(PLAIN["icgem"])
    assert vh.load_icgem(path).name == "EGM96"


@pytest.mark.parametrize("kind", PLAIN)
def test_every_cut_of_the_compressed_stream_is_refused(tmp_path, kind):
    # Even the cuts that leave every line (the stream's 8-byte trailer lost): the data is not whole.
    compressed = gzip.compress(PLAIN[kind])
    path = tmp_path / "cut.gz"
    load = vh.load_icgem if kind == "icgem" else vh.load_shadr
    for cut in range(len(compressed)):
        path.write_bytes(compressed[:cut])
        with pytest.raises(vh.ModelFileError):
            load(path)
    path.write_bytes(compressed[:-4])  # only the length is lost
    with pytest.raises(vh.ModelFileError) as raised:
        load(path)
    assert "the compressed data is cut short or damaged" in raised.value.reason
    assert raised.value.line == PLAIN[kind].count(b"\n") + 1


@pytest.mark.parametrize("where", ["middle", "checksum"])
def test_damaged_compressed_data_is_refused(tmp_path, where):
    compressed = bytearray(gzip.compress(PLAIN["icgem"]))
    compressed[len(compressed) // 2 if where == "middle" else -6] ^= 0x55
    path = tmp_path / "damaged.gfc.gz"
    path.write_bytes(bytes(compressed))
    with pytest.raises(vh.ModelFileError) as raised:
        vh.load_icgem(path)
    if where == "checksum":  # every line is there and reads; only the check tells
        assert "the compressed data is cut short or damaged (CRC check failed" in raised.value.reason
