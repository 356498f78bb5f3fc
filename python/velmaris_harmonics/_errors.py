"""The companion's exception and warning types."""

from __future__ import annotations

import os


class ModelFileError(ValueError):
    """A gravity-model file that cannot be read as its format describes.

    The message names the file and the 1-based line; ``path`` and ``line``
    carry the same for programs. A loader that raises this returns nothing and
    keeps nothing of the file.
    """

    def __init__(self, path: str | os.PathLike[str], line: int, reason: str) -> None:
        self.path = os.fspath(path)
        self.line = line
        self.reason = reason
        super().__init__(f"{self.path}, line {line}: {reason}")


class NumericalRangeWarning(UserWarning):
    """A model asked for beyond the degree up to which the field's results hold."""


class MissingCoefficientsWarning(UserWarning):
    """A model read with ``missing_as_zero=True`` from a file that leaves records out."""


def detached(error: ModelFileError) -> ModelFileError:
    """The error without its traceback and chained causes.

    Both hold the reader's frames, and with them any half-filled arrays;
    dropping them frees those the moment the loader's call ends.
    """
    error.__context__ = error.__cause__ = None
    return error.with_traceback(None)
