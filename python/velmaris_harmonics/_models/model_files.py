"""A model file of either format, told apart by its contents."""

from __future__ import annotations

import itertools
import os

from .._common.shown_as import shown_as
from .file_lines import numbered_lines
from .icgem import load_icgem
from .model import GravityModel
from .shadr import load_shadr


@shown_as("velmaris_harmonics")
def load_model(path: str | os.PathLike[str], max_degree: int | None = None, *,
               missing_as_zero: bool = False) -> GravityModel:
    """Read an ICGEM file (it has an ``end_of_head`` line) or else a SHADR table.

    Parameters
    ----------
    path : str or os.PathLike
        The file, plain or gzip-compressed. A name ending in ``.gfc`` or
        ``.gfc.gz`` is read as ICGEM; otherwise the first 5000 lines are
        searched for ``end_of_head``.
    max_degree : int, optional
        As for load_icgem and load_shadr.
    missing_as_zero : bool, optional
        As for load_icgem and load_shadr.

    Returns
    -------
    GravityModel
        The model, in SI units with fully normalised coefficients.

    Raises
    ------
    ModelFileError
        As load_icgem and load_shadr raise it.
    ValueError
        For a ``max_degree`` argument outside 2 to the file's.

    Warns
    -----
    VelmarisHarmonicsWarning
        The warnings of load_icgem and load_shadr, pointing at this call.

    Notes
    -----
    The coefficients are in the body-fixed frame the file was made in.

    Examples
    --------
    >>> from importlib.resources import files
    >>> import velmaris_harmonics as vh
    >>> vh.load_model(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc").name
    'EGM96'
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
