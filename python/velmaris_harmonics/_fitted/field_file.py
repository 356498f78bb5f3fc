"""A fitted-field file read back: its header, and its arrays memory-mapped read-only."""

from __future__ import annotations

import hashlib
import json
import mmap
import os
import types
from dataclasses import dataclass, field
from typing import Mapping

import numpy as np

from .._common.errors import FittedFieldFileError
from .file_layout import ALIGNMENT, CHECKSUM_SIZE, DTYPES, FORMAT_VERSION, MAGIC, PREAMBLE, TABLE_KEYS


@dataclass(frozen=True, eq=False)
class FieldFile:
    """A fitted-field file, read: where it is, its header and its arrays.

    The arrays are read-only views of one shared, read-only memory map of
    the file, so opening costs the header alone, whatever the file's size,
    and every process on one host that opens the file shares one copy in
    the page cache.

    It pickles by path: the pickle holds the absolute path and the header's
    SHA-256, not the arrays. A file of hundreds of megabytes then never
    travels through a Dask scheduler, and workers on one host map the same
    pages. Unpickling maps the file again without hashing the arrays (the
    process that pickled it verified them; a file rewritten since has
    another header, since the header holds each array's SHA-256) and raises
    FittedFieldFileError if the file is damaged or no longer the one
    pickled (OSError if it is gone). Workers must therefore see the file at
    the same path.

    A file is replaced by a rename, as ``write_field_file`` does, never
    rewritten in place: maps of the former file stay whole, whereas a file
    cut short under a map kills the process that reads the lost pages
    (SIGBUS).

    Parameters
    ----------
    path : str
        The file's absolute path.
    header : dict
        The header the writer gave, as read from the file's JSON.
    arrays : mapping of str to numpy.ndarray
        The arrays by name, read-only, in the order of their names.
    header_sha256 : str
        The SHA-256 of the file's preamble and header, in hex: the checksum
        at the file's end.
    offsets : mapping of str to int
        Each array's byte offset in the file, by name: a reader that maps the
        file itself (the extension's fitted function) finds an array there.
    """

    path: str
    header: dict
    arrays: Mapping[str, np.ndarray] = field(repr=False)
    header_sha256: str
    offsets: Mapping[str, int] = field(default_factory=lambda: types.MappingProxyType({}), repr=False)

    def __reduce__(self):
        return _reopened, (self.path, self.header_sha256)


def _reopened(path: str, header_sha256: str) -> FieldFile:
    """The file of a pickled FieldFile, mapped again; it must be the one pickled."""
    opened = read_field_file(path, verify=False)
    if opened.header_sha256 != header_sha256:
        raise FittedFieldFileError(path, "the file changed since it was pickled: its header checksum is "
                                         f"{opened.header_sha256}, not {header_sha256}")
    return opened


def read_field_file(path: str | os.PathLike[str], *, verify: bool = True) -> FieldFile:
    """Read a fitted-field file: its header, and its arrays memory-mapped read-only.

    The header's checksum is always checked, and with it the array table
    (dtypes, shapes, offsets in range and not overlapping). The arrays are
    mapped, not read: their pages are read when used (and once by the
    verification, if asked for).

    Parameters
    ----------
    path : str or os.PathLike
        The file.
    verify : bool, optional
        Also check each array's SHA-256 (default). This reads the whole file
        once, and the hashing is the whole cost: 0.85 s of one core per GB
        from the page cache (a Xeon with SHA-NI; ``bench/field_file_bench.py``),
        plus the disk's time for a file not yet cached. Pass False for a
        trusted file (for example one this host wrote or verified before):
        opening then reads the header alone, well under a millisecond.

    Returns
    -------
    FieldFile
        The path, header and arrays.

    Raises
    ------
    FittedFieldFileError
        For a file that is not a fitted-field file (bad magic), of another
        format version, truncated or extended, whose header checksum or an
        array's checksum does not match, whose array table is malformed
        (dtype not allowed, offsets overlapping, unaligned or out of range);
        the message names the path and what is wrong.
    OSError
        For a file that cannot be opened.
    """
    path = os.path.abspath(os.fspath(path))
    with open(path, "rb") as file:
        size = os.fstat(file.fileno()).st_size
        header_length, file_length = _preamble(path, file.read(PREAMBLE.size), size)
        file.seek(file_length - CHECKSUM_SIZE)
        checksum = file.read(CHECKSUM_SIZE)
        file.seek(0)
        head = file.read(PREAMBLE.size + header_length)
        digest = hashlib.sha256(head).digest()
        if digest != checksum:
            raise FittedFieldFileError(path, "the header checksum does not match: the header or the "
                                             "checksum at the file's end is damaged")
        document = _document(path, head[PREAMBLE.size:])
        table = _table(path, document, PREAMBLE.size + header_length, file_length - CHECKSUM_SIZE)
        # The whole file in one read-only, shared map: the arrays' pages stay in the page cache for all.
        mapped = mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ)
    arrays = {}
    for entry in table:
        array = np.frombuffer(mapped, dtype=DTYPES[entry["dtype"]], count=_count(entry["shape"]),
                              offset=entry["offset"]).reshape(entry["shape"])
        if verify and hashlib.sha256(array.reshape(-1).view(np.uint8)).hexdigest() != entry["sha256"]:
            raise FittedFieldFileError(path, f"array {entry['name']!r} does not match its checksum: "
                                             "its bytes are damaged")
        arrays[entry["name"]] = array
    offsets = types.MappingProxyType({entry["name"]: entry["offset"] for entry in table})
    return FieldFile(path, document["header"], types.MappingProxyType(arrays), digest.hex(), offsets)


def _preamble(path: str, preamble: bytes, size: int) -> tuple[int, int]:
    """The header's and the file's lengths, once the magic, the version and the length are right."""
    if not preamble:
        raise FittedFieldFileError(path, "the file is empty")
    if preamble[:len(MAGIC)] != MAGIC[:len(preamble)]:
        raise FittedFieldFileError(path, f"not a fitted-field file: it starts with {preamble[:len(MAGIC)]!r}, "
                                         f"not {MAGIC!r}")
    if len(preamble) < PREAMBLE.size:
        raise FittedFieldFileError(path, f"the file is truncated: {size} bytes, shorter than the "
                                         f"{PREAMBLE.size}-byte preamble")
    _, version, header_length, file_length = PREAMBLE.unpack(preamble)
    if version != FORMAT_VERSION:
        raise FittedFieldFileError(path, f"format version {version} is not supported: this release reads "
                                         f"version {FORMAT_VERSION}")
    if size < file_length:
        raise FittedFieldFileError(path, f"the file is truncated: {size} bytes of the {file_length} its "
                                         "preamble gives")
    if size > file_length:
        raise FittedFieldFileError(path, f"the file has {size} bytes, {size - file_length} more than the "
                                         f"{file_length} its preamble gives")
    if PREAMBLE.size + header_length + CHECKSUM_SIZE > file_length:
        raise FittedFieldFileError(path, f"the header length {header_length} does not fit in the file's "
                                         f"{file_length} bytes")
    return header_length, file_length


def _document(path: str, text: bytes) -> dict:
    """The header's JSON object, with its format version and a header object."""
    try:
        document = json.loads(text.decode("utf-8"))
    except (ValueError, RecursionError) as error:  # UnicodeDecodeError is a ValueError; RecursionError: nesting
        raise FittedFieldFileError(path, f"the header is not UTF-8 JSON: {error}") from None
    if (not isinstance(document, dict) or set(document) != {"arrays", "format_version", "header"}
            or not isinstance(document["header"], dict)):
        raise FittedFieldFileError(path, "the header is not an object of 'arrays', 'format_version' and "
                                         "'header'")
    if document["format_version"] != FORMAT_VERSION:
        raise FittedFieldFileError(path, f"the header gives format version {document['format_version']!r}, "
                                         f"the preamble {FORMAT_VERSION}")
    return document


def _table(path: str, document: dict, start: int, end: int) -> list[dict]:
    """The array table, each entry checked, the arrays inside [start, end) and apart."""
    table = document["arrays"]
    if not isinstance(table, list):
        raise FittedFieldFileError(path, "the array table is not a list")
    for index, entry in enumerate(table):
        reason = _entry_fault(entry)
        if reason:
            raise FittedFieldFileError(path, f"array table entry {index}: {reason}")
    names = [entry["name"] for entry in table]
    if len(set(names)) != len(names):
        raise FittedFieldFileError(path, "the array table names an array twice")
    position, previous = start, None
    for entry in sorted(table, key=lambda entry: entry["offset"]):
        name, offset = entry["name"], entry["offset"]
        if offset < position:
            where = (f"array {previous!r}, which ends at {position}" if previous
                     else f"the header, which ends at {start}")
            raise FittedFieldFileError(path, f"array {name!r} at offset {offset} overlaps {where}")
        if offset + entry["nbytes"] > end:
            raise FittedFieldFileError(path, f"array {name!r} at offset {offset}, {entry['nbytes']} bytes, ends "
                                             f"past the arrays' end at {end}")
        position, previous = offset + entry["nbytes"], name
    return table


def _entry_fault(entry) -> str:
    """What is wrong with one entry of the array table, or the empty text."""
    if not isinstance(entry, dict) or tuple(sorted(entry)) != TABLE_KEYS:
        return f"it is not an object of {', '.join(TABLE_KEYS)}"
    name, dtype, shape, offset, nbytes = (entry[key] for key in ("name", "dtype", "shape", "offset", "nbytes"))
    if not isinstance(name, str) or not name:
        return "the name is not a non-empty string"
    if dtype not in DTYPES:
        return f"array {name!r} has dtype {dtype!r}; a fitted-field file holds {', '.join(DTYPES)} only"
    if not isinstance(shape, list) or not all(_is_count(extent) for extent in shape):
        return f"array {name!r} has shape {shape!r}, not a list of counts"
    if not _is_count(offset) or offset % ALIGNMENT:
        return f"array {name!r} has offset {offset!r}, not a multiple of {ALIGNMENT}"
    if not _is_count(nbytes) or nbytes != _count(shape) * DTYPES[dtype].itemsize:
        return f"array {name!r} has {nbytes!r} bytes, not those of shape {shape} and dtype {dtype}"
    if not isinstance(entry["sha256"], str) or len(entry["sha256"]) != 64:
        return f"array {name!r} has no SHA-256"
    return ""


def _is_count(value) -> bool:
    return isinstance(value, int) and not isinstance(value, bool) and value >= 0


def _count(shape: list[int]) -> int:
    count = 1
    for extent in shape:
        count *= extent
    return count
