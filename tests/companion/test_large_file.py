"""A degree-500 file written by the test: the whole model, and a 70 × 70 cap that reads only its head."""

import time

import numpy as np
import pytest

import velmaris_harmonics as vh
from helpers.large_files import write_large_icgem

pytestmark = pytest.mark.numpy_only

DEGREE = 500
CAP = 70


@pytest.fixture(scope="module")
def large_gfc(tmp_path_factory):
    """The file, with a record after the last one that a full read refuses and a capped read never reaches."""
    path = tmp_path_factory.mktemp("large") / "degree500.gfc"
    C, S = write_large_icgem(path, DEGREE, tail=["gfc 3 1 not-a-number 0.0 1.0E-12 1.0E-12"])
    return path, C, S


def test_capped_load_reads_only_the_head(large_gfc, capsys):
    path, C, S = large_gfc
    started = time.perf_counter()
    capped = vh.load_icgem(path, max_degree=CAP)
    capped_seconds = time.perf_counter() - started
    # The whole file, once it is checked to its end, fails on the extra record: the capped read stopped before.
    started = time.perf_counter()
    with pytest.raises(vh.ModelFileError, match="bad number 'not-a-number' for C"):
        vh.load_icgem(path)
    full_seconds = time.perf_counter() - started
    with capsys.disabled():
        print(f"\n    load times of a degree-{DEGREE} ICGEM file ({path.stat().st_size / 1e6:.1f} MB): "
              f"whole file {full_seconds:.3f} s, capped at degree {CAP} {capped_seconds:.4f} s")
    assert capped.C.shape == capped.S.shape == (CAP + 1, CAP + 1)
    np.testing.assert_array_equal(capped.C, C[:CAP + 1, :CAP + 1])
    np.testing.assert_array_equal(capped.S, S[:CAP + 1, :CAP + 1])


def test_whole_large_file_loads_exactly(tmp_path):
    path = tmp_path / "degree500_clean.gfc"
    C, S = write_large_icgem(path, DEGREE, seed=11)
    model = vh.load_icgem(path)
    assert model.max_degree == DEGREE and model.error_kind == "formal"
    np.testing.assert_array_equal(model.C, C)
    np.testing.assert_array_equal(model.S, S)
