"""The degree a loader reads: the caller's cap, checked against the file's maximum."""

from __future__ import annotations

import operator
import os


def requested_degree(path: str | os.PathLike[str], cap: int | None, file_degree: int) -> int:
    """``cap`` when 2 <= cap <= file_degree, the file's degree when cap is None."""
    if cap is None:
        return file_degree
    cap = operator.index(cap)  # ints and NumPy integers, never floats
    if not 2 <= cap <= file_degree:
        raise ValueError(f"{os.fspath(path)}: max_degree={cap} is outside 2 ... {file_degree}, "
                         f"the degrees this model holds")
    return cap
