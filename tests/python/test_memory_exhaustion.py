"""A coefficient matrix too large to copy fails with MemoryError and leaves the
interpreter usable. Run in a child process so a crash cannot take pytest down."""

import pytest

from helpers.fresh_interpreter import run_fresh

SNIPPET = """
import numpy as np
import velmaris_harmonics_native as native

huge = np.broadcast_to(0.0, {shape})  # a view: nothing is allocated yet
j2 = np.zeros((3, 3))
j2[2, 0] = 1.0
args = [j2, j2, 2, 0]
args[{position}] = huge
try:
    native.acceleration_function(*args)
finally:
    # Whatever happened, the module must still work afterwards.
    f = native.acceleration_function(j2, np.zeros((3, 3)), 2, 0)
    report["after"] = f.compute(np.array([0.0, 0.0, 2.0])).tolist()
"""


@pytest.mark.parametrize("shape", ["(2**30, 2**29)", "(2**59, 1)", "(1, 2**59)"])
@pytest.mark.parametrize("position", [0, 1], ids=["C", "S"])
def test_matrix_too_large_to_copy_raises_memory_error(tmp_path, shape, position):
    outcome = run_fresh(SNIPPET.format(shape=shape, position=position), cwd=tmp_path)
    assert outcome["error"] is not None, "the call succeeded"
    assert outcome["error"]["type"] == "MemoryError", outcome["error"]
    assert outcome["error"]["message"]  # the allocation failure's own text
    assert outcome["report"]["after"][2] == pytest.approx(-3 * 5**0.5 / 16)
