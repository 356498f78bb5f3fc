"""The byte layout of a fitted-field file, shared by its writer and its reader.

::

    offset 0     b"VHFIELD"                        7 bytes, the magic
    offset 7     format version                    uint8 (1)
    offset 8     header length H                   uint64, little-endian
    offset 16    file length L                     uint64, little-endian
    offset 24    header                            H bytes, UTF-8 JSON, sorted keys
    ...          each array at an offset that is a multiple of 64,
                 little-endian, C order, zero bytes between
    offset L-32  SHA-256 of bytes 0 to 24 + H      32 bytes

The header is the object ``{"arrays": [...], "format_version": 1, "header":
{...}}``: the writer's own header under ``"header"``, and one entry per array
(name, dtype, shape, offset, nbytes, sha256), in the order of the names.
"""

from __future__ import annotations

import struct

import numpy as np

MAGIC = b"VHFIELD"
FORMAT_VERSION = 1
PREAMBLE = struct.Struct("<7sBQQ")  # magic, format version, header length, file length
CHECKSUM_SIZE = 32                  # the SHA-256 of the preamble and the header, at the end
ALIGNMENT = 64                      # a cache line, and AVX-512's vector width

# The dtypes a file may hold, by the name the header gives them; all stored little-endian.
DTYPES = {name: np.dtype(name).newbyteorder("<") for name in ("float64", "int32", "int64", "uint8")}
TABLE_KEYS = ("dtype", "name", "nbytes", "offset", "sha256", "shape")


def aligned(offset: int) -> int:
    """The first multiple of ``ALIGNMENT`` at or after ``offset``."""
    return -(-offset // ALIGNMENT) * ALIGNMENT


def dtype_name(dtype: np.dtype) -> str | None:
    """The header's name of ``dtype`` (of either byte order), or None for a dtype a file does not hold."""
    for name, stored in DTYPES.items():
        if dtype == stored or dtype == stored.newbyteorder(">"):
            return name
    return None
