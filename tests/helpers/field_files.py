"""Fitted-field files taken apart and put together by hand, from the layout the
format's documentation gives (magic, version byte, two uint64 lengths, JSON,
arrays, SHA-256 of the preamble and header at the end), apart from the
package's reader and writer; and what a worker process sees of a file it is sent."""

import hashlib
import json
import mmap
import os
import struct

import numpy as np

PREAMBLE = struct.Struct("<7sBQQ")


def parsed(data: bytes):
    """(magic, version, header length, file length, JSON document, trailing checksum) of a file's bytes."""
    magic, version, header_length, file_length = PREAMBLE.unpack_from(data)
    document = json.loads(data[PREAMBLE.size:PREAMBLE.size + header_length].decode("utf-8"))
    return magic, version, header_length, file_length, document, data[-32:]


def resigned(data: bytes, edit) -> bytes:
    """The file with its JSON document changed by ``edit`` (document -> None) and its checksum made
    right again: a damaged table that the header checksum cannot catch.

    The new JSON is padded with spaces to the old length, so the arrays stay
    where they were; ``edit`` must not lengthen it (the header's "note" is
    emptied to make room).
    """
    document = parsed(data)[4]
    document["header"]["note"] = ""
    edit(document)
    return with_header_text(data, json.dumps(document, sort_keys=True, separators=(",", ":")).encode("utf-8"))


def with_header_text(data: bytes, text: bytes) -> bytes:
    """The file with ``text`` in place of its header, padded with spaces to the old length, and its
    checksum made right again."""
    _, version, header_length, file_length = PREAMBLE.unpack_from(data)
    assert len(text) <= header_length, "the new header is longer than the old"
    head = PREAMBLE.pack(b"VHFIELD", version, header_length, file_length) + text.ljust(header_length)
    body = data[len(head):-32]
    return head + body + hashlib.sha256(head).digest()



def is_mapped(array) -> bool:
    """Whether ``array`` is a read-only view of a memory map (through any views and buffers between)."""
    base = array
    while isinstance(base, (np.ndarray, memoryview)):
        base = base.obj if isinstance(base, memoryview) else base.base
    return isinstance(base, mmap.mmap) and not array.flags.writeable


def mapped_digests(field_file):
    """What a worker process sees of a FieldFile it was sent: (its process id, each array's SHA-256,
    whether every array is a read-only view of a memory map)."""
    digests = {name: hashlib.sha256(array.tobytes()).hexdigest() for name, array in field_file.arrays.items()}
    return os.getpid(), digests, all(is_mapped(array) for array in field_file.arrays.values())


def file_of_header_text(text: bytes) -> bytes:
    """A whole file of version 1 whose header is ``text`` and holds no arrays, its checksum right."""
    head = PREAMBLE.pack(b"VHFIELD", 1, len(text), PREAMBLE.size + len(text) + 32) + text
    return head + hashlib.sha256(head).digest()
