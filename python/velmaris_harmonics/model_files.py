"""A model file of either format, told apart by its contents."""

from __future__ import annotations

import itertools
import os

from .icgem import load_icgem
from .model import GravityModel
from .shadr import load_shadr


def load_model(path: str | os.PathLike[str], max_degree: int | None = None) -> GravityModel:
    """Read an ICGEM file (it has an ``end_of_head`` line) or else a SHADR table.

    ``max_degree``, the result, the errors and the warnings are those of
    load_icgem and load_shadr.
    """
    with open(path, encoding="latin-1") as lines:
        is_icgem = os.fspath(path).endswith(".gfc") or any(
            line.split()[:1] == ["end_of_head"] for line in itertools.islice(lines, 5000))
    return load_icgem(path, max_degree) if is_icgem else load_shadr(path, max_degree)
