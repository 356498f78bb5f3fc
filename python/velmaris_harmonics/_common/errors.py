"""The errors of files that cannot be read (model files, fitted-field files), and how a loader lets one go."""

from __future__ import annotations

import os

from .shown_as import shown_as


@shown_as("velmaris_harmonics")
class ModelFileError(ValueError):
    """A gravity-model file that cannot be read as its format describes.

    A ValueError. The message names the file and the 1-based line; ``path``,
    ``line`` and ``reason`` carry the same for programs. A loader that raises
    this returns nothing and keeps nothing of the file.

    Parameters
    ----------
    path : str or os.PathLike
        The file.
    line : int
        The 1-based line where the problem is, or where reading stopped.
    reason : str
        What is wrong, in words.

    Examples
    --------
    >>> import tempfile, pathlib
    >>> import velmaris_harmonics as vh
    >>> path = pathlib.Path(tempfile.mkdtemp()) / "empty.gfc"
    >>> _ = path.write_text("")
    >>> try:
    ...     vh.load_icgem(path)
    ... except vh.ModelFileError as error:
    ...     print(error.line, error.reason)
    1 the file is empty
    """

    def __init__(self, path: str | os.PathLike[str], line: int, reason: str) -> None:
        self.path = os.fspath(path)
        self.line = line
        self.reason = reason
        super().__init__(f"{self.path}, line {line}: {reason}")

    def __reduce__(self):
        # Rebuilt from its parts, so that a loader's error crosses process pools and clusters.
        return type(self), (self.path, self.line, self.reason)


@shown_as("velmaris_harmonics")
class FittedFieldFileError(ValueError):
    """A fitted-field file that is damaged, truncated, or not a fit this release reads.

    Also one of another format version, or fitted to another model than the
    one asked for. A ValueError. The message names the file and what is wrong; ``path`` and
    ``reason`` carry the same for programs. A reader that raises this returns
    no array of the file.

    Parameters
    ----------
    path : str or os.PathLike
        The file.
    reason : str
        What is wrong, in words.

    Examples
    --------
    >>> import tempfile, pathlib
    >>> import velmaris_harmonics as vh
    >>> path = pathlib.Path(tempfile.mkdtemp()) / "field.vhfield"
    >>> _ = path.write_bytes(b"VHFIELD\\x01")
    >>> try:
    ...     vh.load_fitted_field(path)
    ... except vh.FittedFieldFileError as error:
    ...     print(error.reason)
    the file is truncated: 8 bytes, shorter than the 24-byte preamble
    """

    def __init__(self, path: str | os.PathLike[str], reason: str) -> None:
        self.path = os.fspath(path)
        self.reason = reason
        super().__init__(f"{self.path}: {reason}")

    def __reduce__(self):
        # Rebuilt from its parts, so that a worker's error reaches the client.
        return type(self), (self.path, self.reason)


def detached(error: ModelFileError) -> ModelFileError:
    """The error without its traceback and chained causes.

    Both hold the reader's frames, and with them any half-filled arrays;
    dropping them frees those the moment the loader's call ends.
    """
    error.__context__ = error.__cause__ = None
    return error.with_traceback(None)
