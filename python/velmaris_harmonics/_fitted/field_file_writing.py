"""Writing a fitted-field file: deterministic bytes, put in place atomically."""

from __future__ import annotations

import hashlib
import json
import os
import secrets
from pathlib import Path
from typing import Mapping

import numpy as np

from .file_layout import ALIGNMENT, CHECKSUM_SIZE, DTYPES, FORMAT_VERSION, MAGIC, PREAMBLE, aligned, dtype_name

COPY_CHUNK = 16 << 20


def write_field_file(path: str | os.PathLike[str], header: Mapping, arrays: Mapping[str, np.ndarray]) -> None:
    """Write ``header`` and ``arrays`` to one fitted-field file at ``path``.

    The bytes depend on the inputs alone (no time stamp, sorted JSON keys,
    arrays in the order of their names), so that the same fit gives the same
    file. The file appears whole or not at all: it is written to a temporary
    file in the same folder, flushed to the disk and renamed over ``path``;
    a reader that has the former file open keeps reading the former file.
    The layout is in ``file_layout``.

    Parameters
    ----------
    path : str or os.PathLike
        The file to write; its folder must exist.
    header : mapping
        JSON values only (str keys; str, int, finite float, bool, None, list,
        dict), read back equal: by convention the source model's identity
        under ``"model"`` (see ``model_identity``) and the fit's parameters.
    arrays : mapping of str to array_like
        The arrays by name, float64, int32, int64 or uint8 of either byte
        order; stored little-endian in C order.

    Raises
    ------
    ValueError
        For a header that is not JSON or does not read back equal, an array
        name that is not a non-empty str, or an array of another dtype (also
        object arrays).
    """
    path = Path(path)
    stored = _stored_arrays(arrays)
    header_bytes, file_length = _header_bytes(header, stored)
    preamble = PREAMBLE.pack(MAGIC, FORMAT_VERSION, len(header_bytes), file_length)
    checksum = hashlib.sha256(preamble + header_bytes).digest()
    _write_atomically(path, _chunks(preamble + header_bytes, stored, checksum))


def copy_field_file(source: str | os.PathLike[str], path: str | os.PathLike[str]) -> None:
    """Copy the file ``source`` to ``path`` as ``write_field_file`` writes: whole or not at all.

    Read in pieces of ``COPY_CHUNK`` bytes, so a large file is never held
    whole in memory.
    """
    def chunks():
        with open(source, "rb") as file:
            while chunk := file.read(COPY_CHUNK):
                yield chunk
    _write_atomically(Path(path), chunks())


def _stored_arrays(arrays: Mapping[str, np.ndarray]) -> dict[str, np.ndarray]:
    """The arrays as they are stored, little-endian and C-contiguous, in the order of their names."""
    stored = {}
    for name in arrays:
        if not isinstance(name, str) or not name:
            raise ValueError(f"an array's name must be a non-empty str, not {name!r}")
    for name in sorted(arrays):
        array = np.asarray(arrays[name])
        kind = dtype_name(array.dtype)
        if kind is None:
            raise ValueError(f"array {name!r} has dtype {array.dtype}; a fitted-field file holds "
                             f"{', '.join(DTYPES)} only")
        stored[name] = np.asarray(array, dtype=DTYPES[kind], order="C")  # keeps a 0-d array 0-d
    return stored


def _header_bytes(header: Mapping, stored: dict[str, np.ndarray]) -> tuple[bytes, int]:
    """The header's UTF-8 JSON, and the file's length, both fixed by the header's own length.

    The table holds the offsets, which depend on the header's length; the
    offsets are found again until the length no longer changes (twice, at
    most once more when an offset gains a digit).
    """
    _check_json(header)
    table = [{"dtype": dtype_name(array.dtype), "name": name, "nbytes": array.nbytes, "offset": 0,
              "sha256": hashlib.sha256(_bytes_of(array)).hexdigest(),
              "shape": list(array.shape)} for name, array in stored.items()]
    length = -1
    while True:
        text = json.dumps({"arrays": table, "format_version": FORMAT_VERSION, "header": header},
                          sort_keys=True, separators=(",", ":"), ensure_ascii=False, allow_nan=False)
        encoded = text.encode("utf-8")
        if len(encoded) == length:
            return encoded, end + CHECKSUM_SIZE
        length = len(encoded)
        end = PREAMBLE.size + length
        for entry in table:
            entry["offset"] = aligned(end)
            end = entry["offset"] + entry["nbytes"]


def _check_json(header: Mapping) -> None:
    try:
        text = json.dumps(header, sort_keys=True, allow_nan=False, ensure_ascii=False)
    except (TypeError, ValueError) as error:
        raise ValueError(f"the header must hold JSON values only: {error}") from None
    if not isinstance(header, Mapping) or json.loads(text) != header:
        raise ValueError("the header must be a mapping that reads back equal from JSON "
                         "(lists, not tuples; str keys)")


def _chunks(head: bytes, stored: dict[str, np.ndarray], checksum: bytes):
    """The file's bytes, piece by piece: no copy of an array is made."""
    yield head
    position = len(head)
    for array in stored.values():
        padding = aligned(position) - position
        yield bytes(padding)
        yield _bytes_of(array)
        position += padding + array.nbytes
    yield checksum


def _bytes_of(array: np.ndarray) -> np.ndarray:
    """The bytes of a C-contiguous array, as a flat uint8 view (also of a 0-d or empty array)."""
    return array.reshape(-1).view(np.uint8)


def _write_atomically(path: Path, chunks) -> None:
    # A name no other writer picks; created with the umask's permissions, as shared files need.
    temporary = path.with_name(f".{path.name}.{os.getpid()}.{secrets.token_hex(4)}.tmp")
    descriptor = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
    try:
        with open(descriptor, "wb", closefd=True) as file:
            for chunk in chunks:
                file.write(chunk)
            file.flush()
            os.fsync(file.fileno())
        os.replace(temporary, path)
    except BaseException:
        temporary.unlink(missing_ok=True)
        raise
    _sync_folder(path.parent)


def _sync_folder(folder: Path) -> None:
    # The rename itself reaches the disk only with the folder's entry.
    try:
        descriptor = os.open(folder, os.O_RDONLY)
    except OSError:
        return
    try:
        os.fsync(descriptor)
    except OSError:
        pass  # some file systems cannot sync a folder
    finally:
        os.close(descriptor)
