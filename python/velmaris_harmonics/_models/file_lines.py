"""The numbered text lines of a model file, plain or gzip-compressed, and the signs of a file cut short."""

from __future__ import annotations

import contextlib
import gzip
import io
import os
import zlib
from typing import Iterator

from .._common.errors import ModelFileError

GZIP_MAGIC = b"\x1f\x8b"
BYTE_ORDER_MARK = "\xef\xbb\xbf"
"""UTF-8's byte-order mark as the files' Latin-1 reading shows it."""

CUT_INSIDE_RECORD = ("the file ends inside this record (no line end follows it), so it may have been cut "
                     "short within its last number; a complete file ends each record with a line end")


@contextlib.contextmanager
def numbered_lines(path: str | os.PathLike[str]) -> Iterator[Iterator[tuple[int, str]]]:
    """(line number, text) of each line, from 1, with its line end kept.

    A gzip stream is told by its first two bytes, whatever the file's name,
    and the lines and their numbers are those of the uncompressed text.
    Compressed data that stops before its end-of-stream marker, or fails its
    check, raises ModelFileError at the line where reading stopped.
    """
    with open(path, "rb") as raw:
        compressed = raw.read(2) == GZIP_MAGIC
        raw.seek(0)
        stream = gzip.GzipFile(fileobj=raw, mode="rb") if compressed else raw
        # Latin-1 maps every byte, so a stray byte reaches the number parser as a bad
        # number; universal newlines take LF, CRLF and CR lines alike.
        with io.TextIOWrapper(stream, encoding="latin-1") as text:
            yield _numbered(path, text)


def _numbered(path, text):
    number = 0
    try:
        for number, line in enumerate(text, start=1):
            yield number, line
    except (EOFError, zlib.error, gzip.BadGzipFile) as problem:
        raise ModelFileError(path, number + 1, f"the compressed data is cut short or damaged ({problem})") from None


def ends_its_line(text: str) -> bool:
    """Whether a line read by numbered_lines has its line end: only the file's last line may lack one."""
    return text.endswith("\n")
