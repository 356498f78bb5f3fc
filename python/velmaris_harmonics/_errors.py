"""The error of a model file that cannot be read, and how a loader lets it go."""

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


def detached(error: ModelFileError) -> ModelFileError:
    """The error without its traceback and chained causes.

    Both hold the reader's frames, and with them any half-filled arrays;
    dropping them frees those the moment the loader's call ends.
    """
    error.__context__ = error.__cause__ = None
    return error.with_traceback(None)
