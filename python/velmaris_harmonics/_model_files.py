"""A model file of either format, told apart by its contents."""

from __future__ import annotations

import itertools
import os

from ._file_lines import numbered_lines
from ._icgem import load_icgem
from ._model import GravityModel
from ._shadr import load_shadr


def load_model(path: str | os.PathLike[str], max_degree: int | None = None, *,
               missing_as_zero: bool = False) -> GravityModel:
    """Read an ICGEM file (it has an ``end_of_head`` line) or else a SHADR table.

    Either may be gzip-compressed. ``max_degree``, ``missing_as_zero``, the
    result, the errors and the warnings are those of load_icgem and load_shadr.
    """
    name = os.fspath(path).lower()
    is_icgem = name.endswith(".gfc") or name.endswith(".gfc.gz")
    if not is_icgem:
        with numbered_lines(path) as lines:
            is_icgem = any(_first_word(text) == "end_of_head" for _, text in itertools.islice(lines, 5000))
    load = load_icgem if is_icgem else load_shadr
    return load(path, max_degree, missing_as_zero=missing_as_zero)


def _first_word(text):
    words = text.split(maxsplit=1)
    return words[0].lower() if words else ""
