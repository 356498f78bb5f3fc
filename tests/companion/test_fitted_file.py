"""The fitted field's file: bit-exact round trips, the layout, memory maps, deterministic and atomic writes,
every kind of damage, the source model's identity, and pickles by path."""

import hashlib
import multiprocessing
import os
import pickle
import struct
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pytest

import velmaris_harmonics as vh
from helpers.field_files import file_of_header_text, is_mapped, mapped_digests, parsed, resigned, with_header_text
from velmaris_harmonics._common.errors import FittedFieldFileError
from velmaris_harmonics._fitted.field_file import FieldFile, read_field_file
from velmaris_harmonics._fitted.field_file_writing import write_field_file
from velmaris_harmonics._fitted.model_identity import check_model_identity, identity_differences, model_identity

pytestmark = pytest.mark.numpy_only

HEADER = {"model": {"name": "EGM96", "gm": 3.986004415e14}, "fit": {"tolerance": 1e-12, "cells": [4, 8, 16]},
          "note": "x" * 64, "text": "Mond, λ ≥ 0"}


def awkward_floats():
    """Values that a text or a careless conversion would change: NaN payloads, -0, infinities, subnormals."""
    bits = np.array([0x7FF8000000000001, 0xFFF0000000000123, 0x8000000000000000, 0x0000000000000001,
                     0x7FF0000000000000, 0x3FB999999999999A], dtype=np.uint64)
    return bits.view(np.float64)


# (case, arrays): every dtype a file holds, both byte orders, every memory order and rank.
ROUND_TRIPS = [
    ("awkward floats", {"values": awkward_floats()}),
    ("every dtype", {"f": np.linspace(-1, 1, 11), "i32": np.array([-2**31, 2**31 - 1], np.int32),
                     "i64": np.array([-2**63, 2**63 - 1], np.int64), "u8": np.arange(256, dtype=np.uint8)}),
    ("big-endian", {"f": np.arange(5.0).astype(">f8"), "i": np.arange(-3, 3, dtype=">i8")}),
    ("Fortran order and a strided view", {"f": np.asfortranarray(np.arange(24.0).reshape(2, 3, 4)),
                                          "s": np.arange(20, dtype=np.int32)[::3]}),
    ("0-d and empty", {"scalar": np.float64(2.5), "empty": np.zeros((0, 3)), "none": np.zeros(0, np.uint8)}),
    ("no arrays", {}),
]


@pytest.mark.parametrize("case, arrays", ROUND_TRIPS, ids=[case for case, _ in ROUND_TRIPS])
def test_round_trip_is_bit_exact(tmp_path, case, arrays):
    # Catches a lost NaN payload or sign of zero, a byte order or memory order mixed up, a rank dropped.
    path = tmp_path / "field.vhf"
    write_field_file(path, HEADER, arrays)
    read = read_field_file(path)
    assert read.header == HEADER
    assert list(read.arrays) == sorted(arrays)
    for name, original in arrays.items():
        expected = np.asarray(original)
        expected = expected.astype(expected.dtype.newbyteorder("<"))
        assert read.arrays[name].dtype == expected.dtype and read.arrays[name].shape == expected.shape
        assert read.arrays[name].tobytes() == expected.tobytes(), name


def test_layout_is_the_documented_one(tmp_path):
    # Read with struct, json and hashlib alone: catches a writer that strays from the layout other
    # programs read (magic, lengths, alignment, little-endian bytes, the checksum's span).
    arrays = {"b": np.arange(3, dtype=">i4"), "a": np.arange(5.0)}
    path = tmp_path / "field.vhf"
    write_field_file(path, HEADER, arrays)
    data = path.read_bytes()
    magic, version, header_length, file_length, document, checksum = parsed(data)
    assert (magic, version, file_length) == (b"VHFIELD", 1, len(data))
    assert document["format_version"] == 1 and document["header"] == HEADER
    assert checksum == hashlib.sha256(data[:24 + header_length]).digest()
    assert [entry["name"] for entry in document["arrays"]] == ["a", "b"]
    for entry in document["arrays"]:
        stored = np.asarray(arrays[entry["name"]]).astype(np.asarray(arrays[entry["name"]]).dtype.newbyteorder("<"))
        assert entry["offset"] % 64 == 0 and entry["offset"] >= 24 + header_length
        assert data[entry["offset"]:entry["offset"] + entry["nbytes"]] == stored.tobytes()
        assert entry["sha256"] == hashlib.sha256(stored.tobytes()).hexdigest()
        assert (entry["dtype"], entry["shape"]) == ({"a": "float64", "b": "int32"}[entry["name"]], list(stored.shape))


def _reads_during(action):
    """The bytes the process read through read() calls (not page faults of a map) while ``action`` ran."""
    def read_bytes():
        with open("/proc/self/io") as io:
            return int(next(line for line in io if line.startswith("rchar:")).split()[1])
    before = read_bytes()
    result = action()
    return result, read_bytes() - before


def test_arrays_are_read_only_views_of_one_shared_map(tmp_path):
    # Catches a reader that copies the arrays or reads the file whole to open it: with verify=False
    # opening reads the header alone, whatever the file's size, and the arrays' pages come from the map.
    if not os.path.exists("/proc/self/io"):
        pytest.skip("needs Linux's /proc/self/io to count the bytes read")
    path = tmp_path / "field.vhf"
    big = np.arange(2 ** 21, dtype=np.float64)  # 16 MiB
    write_field_file(path, HEADER, {"big": big, "small": np.arange(7, dtype=np.int64)})
    read, read_bytes = _reads_during(lambda: read_field_file(path, verify=False))
    assert read_bytes < 64 * 1024, f"opening read {read_bytes} bytes of a {path.stat().st_size}-byte file"
    for array in read.arrays.values():
        assert not array.flags.writeable and array.ctypes.data % 64 == 0
        with pytest.raises(ValueError):
            array[...] = 0
        assert is_mapped(array)
    assert np.array_equal(read.arrays["big"], big)


def test_writes_are_deterministic(tmp_path):
    # Catches a time stamp, a random temporary name or the callers' key order reaching the bytes.
    arrays = {"a": np.arange(5.0), "b": np.arange(4, dtype=np.int32)}
    reordered_header = dict(reversed(list(HEADER.items())))
    (tmp_path / "one").mkdir()
    (tmp_path / "two").mkdir()
    write_field_file(tmp_path / "one" / "field.vhf", HEADER, arrays)
    write_field_file(tmp_path / "two" / "field.vhf", reordered_header, dict(reversed(list(arrays.items()))))
    assert (tmp_path / "one" / "field.vhf").read_bytes() == (tmp_path / "two" / "field.vhf").read_bytes()


def test_a_failed_write_leaves_the_former_file_and_no_temporary(tmp_path, monkeypatch):
    # Catches a write in place, which a crash would leave half done, or a temporary file left behind.
    path = tmp_path / "field.vhf"
    write_field_file(path, HEADER, {"a": np.arange(3.0)})
    former = path.read_bytes()

    def failing_fsync(descriptor):
        raise OSError("disk full")
    monkeypatch.setattr(os, "fsync", failing_fsync)
    with pytest.raises(OSError, match="disk full"):
        write_field_file(path, HEADER, {"a": np.arange(9.0)})
    assert path.read_bytes() == former
    assert sorted(p.name for p in tmp_path.iterdir()) == ["field.vhf"]


def test_a_rewritten_file_leaves_open_maps_whole(tmp_path):
    # Catches a write that truncates the file in place under readers that mapped it.
    path = tmp_path / "field.vhf"
    write_field_file(path, HEADER, {"a": np.arange(1000.0)})
    before = read_field_file(path)
    write_field_file(path, HEADER, {"a": -np.arange(1000.0)})
    assert np.array_equal(before.arrays["a"], np.arange(1000.0))
    assert np.array_equal(read_field_file(path).arrays["a"], -np.arange(1000.0))


# (case, header, arrays, what the message says): what a file cannot hold.
UNWRITABLE = [
    ("float32", {}, {"a": np.zeros(2, np.float32)}, "array 'a' has dtype float32"),
    ("object", {}, {"a": np.array([1.0, None])}, "array 'a' has dtype object"),
    ("bool", {}, {"a": np.zeros(2, bool)}, "array 'a' has dtype bool"),
    ("complex", {}, {"a": np.zeros(2, complex)}, "array 'a' has dtype complex128"),
    ("empty name", {}, {"": np.zeros(2)}, "an array's name must be a non-empty str"),
    ("NaN in the header", {"tolerance": float("nan")}, {}, "the header must hold JSON values only"),
    ("NumPy integer in the header", {"degree": np.int64(3)}, {}, "the header must hold JSON values only"),
    ("tuple in the header", {"cells": (1, 2)}, {}, "reads back equal from JSON"),
    ("int key in the header", {1: "a"}, {}, "reads back equal from JSON"),
]


@pytest.mark.parametrize("case, header, arrays, message", UNWRITABLE, ids=[case for case, *_ in UNWRITABLE])
def test_what_a_file_cannot_hold_is_refused_before_writing(tmp_path, case, header, arrays, message):
    with pytest.raises(ValueError, match=message):
        write_field_file(tmp_path / "field.vhf", header, arrays)
    assert not list(tmp_path.iterdir())


def _flip(offset_of):
    """A damage that inverts one byte at ``offset_of(data, document)``."""
    def damage(data, document):
        at = offset_of(data, document)
        return data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:]
    return damage


def _array_start(name):
    return lambda data, document: next(e["offset"] for e in document["arrays"] if e["name"] == name) + 3


def _table_edit(edit):
    return lambda data, document: resigned(data, edit)


def _entry(document, name):
    return next(e for e in document["arrays"] if e["name"] == name)


def _set(name, key, value):
    return _table_edit(lambda document: _entry(document, name).__setitem__(key, value))


def _overlap(document):
    _entry(document, "b")["offset"] = _entry(document, "a")["offset"] + 64


def _text(text):
    return lambda data, document: with_header_text(data, text)


def _version(byte):
    return lambda data, document: data[:7] + bytes([byte]) + data[8:]


# (case, damage of the bytes, what the message says). The file holds arrays "a" (float64, 100) and "b"
# (int32, 10), in that order; each damage must give the error, never an array.
DAMAGES = [
    ("bad magic", lambda data, document: b"PK\x03\x04" + data[4:], "not a fitted-field file: it starts with"),
    ("empty", lambda data, document: b"", "the file is empty"),
    ("future version", _version(2), "format version 2 is not supported: this release reads version 1"),
    ("version 0", _version(0), "format version 0 is not supported"),
    ("truncated in the magic", lambda data, document: data[:5], "truncated: 5 bytes, shorter than the 24-byte"),
    ("truncated in the preamble", lambda data, document: data[:20], "truncated: 20 bytes, shorter than the 24-byte"),
    ("truncated in the header", lambda data, document: data[:100], "truncated: 100 bytes of the"),
    ("truncated in an array", lambda data, document: data[:_entry(document, "a")["offset"] + 40],
     "the file is truncated"),
    ("truncated by one byte", lambda data, document: data[:-1], "the file is truncated"),
    ("bytes appended", lambda data, document: data + b"\0" * 64, "64 more than the"),
    ("header length too large", lambda data, document: data[:8] + struct.pack("<Q", 2 ** 40) + data[16:],
     "the header length 1099511627776 does not fit"),
    ("header byte flipped", _flip(lambda data, document: 60), "the header checksum does not match"),
    ("file length flipped", _flip(lambda data, document: 16), "the file has 1[0-9]{3} bytes, 1[0-9]{2} more than"),
    ("checksum byte flipped", _flip(lambda data, document: len(data) - 5), "the header checksum does not match"),
    ("array byte flipped", _flip(_array_start("b")), "array 'b' does not match its checksum"),
    ("header not UTF-8", _text(b'{"arrays":[],"format_version":1,"header":{"\xff":1}}'),
     "the header is not UTF-8 JSON"),
    ("header not JSON", _text(b'{"arrays":[],"format_version":1,'), "the header is not UTF-8 JSON"),
    ("header nested past any use", lambda data, document: file_of_header_text(b"[" * 200_000),
     "the header is not UTF-8 JSON"),
    ("header a list", _text(b"[]"), "the header is not an object of 'arrays', 'format_version' and 'header'"),
    ("header lacks the table", _text(b'{"format_version":1,"header":{}}'), "the header is not an object of"),
    ("table not a list", _text(b'{"arrays":{},"format_version":1,"header":{}}'), "the array table is not a list"),
    ("dtype not allowed", _set("a", "dtype", "float32"), "array 'a' has dtype 'float32'; a fitted-field file holds"),
    ("object dtype", _set("a", "dtype", "object"), "array 'a' has dtype 'object'"),
    ("shape not counts", _set("a", "shape", [-100]), r"array 'a' has shape \[-100\], not a list of counts"),
    ("nbytes not the shape's", _set("a", "nbytes", 8),
     r"array 'a' has 8 bytes, not those of shape \[100\] and dtype float64"),
    ("unaligned offset", _set("b", "offset", 1000 + 8), "not a multiple of 64"),
    ("offsets overlapping", _table_edit(_overlap), "array 'b' at offset .* overlaps array 'a'"),
    ("offset inside the header", _set("a", "offset", 0), "array 'a' at offset 0 overlaps the header"),
    ("offset out of range", _set("b", "offset", 2 ** 32), "ends past the arrays' end"),
    ("a name twice", _set("b", "name", "a"), "names an array twice"),
    ("table entry not an object", _table_edit(lambda d: d["arrays"].__setitem__(0, 7)), "entry 0: it is not an object"),
    ("header format version", _table_edit(lambda d: d.__setitem__("format_version", 7)),
     "the header gives format version 7"),
]


@pytest.fixture
def sound_file(tmp_path):
    path = tmp_path / "sound.vhf"
    write_field_file(path, HEADER, {"a": np.linspace(0, 1, 100), "b": np.arange(10, dtype=np.int32)})
    return path


@pytest.mark.parametrize("case, damage, message", DAMAGES, ids=[case for case, *_ in DAMAGES])
def test_each_damage_gives_an_error_naming_the_file(tmp_path, sound_file, case, damage, message):
    # A header that is damaged yet carries a right checksum stands for a file made by another program.
    data = sound_file.read_bytes()
    path = tmp_path / "damaged.vhf"
    path.write_bytes(damage(data, parsed(data)[4]))
    with pytest.raises(FittedFieldFileError, match=message) as raised:
        read_field_file(path)
    assert isinstance(raised.value, ValueError)
    assert str(raised.value).startswith(f"{path}: ") and raised.value.path == str(path)


def test_an_array_damage_passes_unverified_but_never_the_header(tmp_path, sound_file):
    # verify=False trusts the arrays' bytes (that is its point) but still checks the header and the table.
    data = sound_file.read_bytes()
    path = tmp_path / "damaged.vhf"
    path.write_bytes(_flip(_array_start("a"))(data, parsed(data)[4]))
    assert read_field_file(path, verify=False).arrays["a"].tobytes() != np.linspace(0, 1, 100).tobytes()
    path.write_bytes(_flip(lambda data, document: 60)(data, None))
    with pytest.raises(FittedFieldFileError, match="header checksum"):
        read_field_file(path, verify=False)


def test_the_error_pickles_with_its_parts():
    error = pickle.loads(pickle.dumps(FittedFieldFileError("/data/moon.vhf", "the file is empty")))
    assert (type(error), error.path, error.reason, str(error)) == (
        FittedFieldFileError, "/data/moon.vhf", "the file is empty", "/data/moon.vhf: the file is empty")


def _independent_hash(model, degree, order):
    """The identity's coefficient hash, packed value by value with struct."""
    values = [model.C[n, m] for n in range(2, degree + 1) for m in range(min(n, order) + 1)]
    values += [model.S[n, m] for n in range(2, degree + 1) for m in range(min(n, order) + 1)]
    return hashlib.sha256(b"".join(struct.pack("<d", value + 0.0) for value in values)).hexdigest()


@pytest.mark.parametrize("degree, order", [(None, None), (4, 4), (3, 1), (2, 0)])
def test_model_identity_hashes_the_coefficients_the_field_uses(egm96_model, degree, order):
    identity = model_identity(egm96_model, degree, order)
    expected_degree = 4 if degree is None else degree
    expected_order = 4 if order is None else order
    assert identity == {"name": egm96_model.name, "gm": egm96_model.gm,
                        "reference_radius": egm96_model.reference_radius, "degree": expected_degree,
                        "order": expected_order,
                        "coefficients_sha256": _independent_hash(egm96_model, expected_degree, expected_order)}


def test_identity_ignores_what_the_field_does_not_use(egm96_gfc, egm96_model):
    # A model read with a lower cap, or differing in degrees 0 and 1 or in the sign of a zero, is the same field.
    capped = vh.load_icgem(egm96_gfc, max_degree=3)
    assert model_identity(capped) == model_identity(egm96_model, 3)
    C, S = egm96_model.C.copy(), egm96_model.S.copy()
    C[0, 0], C[1, 1], S[2, 0] = 0.5, 0.25, -0.0
    altered = vh.GravityModel(egm96_model.name, egm96_model.gm, egm96_model.reference_radius, 4, 4, C, S)
    assert model_identity(altered) == model_identity(egm96_model)


def _changed(model, **changes):
    fields = {"name": model.name, "gm": model.gm, "reference_radius": model.reference_radius,
              "max_degree": model.max_degree, "max_order": model.max_order, "C": model.C, "S": model.S}
    return vh.GravityModel(**{**fields, **changes})


def _with_coefficient(model, n, m, value):
    S = model.S.copy()
    S[n, m] = value
    return _changed(model, S=S)


# (case, how the asking model or truncation differs from the file's, the fields reported).
MISMATCHES = [
    ("name", lambda model: (_changed(model, name="GGM05C"), None, None), ["name"]),
    ("GM", lambda model: (_changed(model, gm=model.gm * (1 + 2e-16)), None, None), ["gm"]),
    ("radius", lambda model: (_changed(model, reference_radius=6378137.0), None, None), ["reference_radius"]),
    ("degree", lambda model: (model, 3, None), ["degree", "order", "coefficients_sha256"]),
    ("order", lambda model: (model, None, 2), ["order", "coefficients_sha256"]),
    ("one coefficient", lambda model: (_with_coefficient(model, 4, 3, model.S[4, 3] * (1 + 1e-15)), None, None),
     ["coefficients_sha256"]),
]


@pytest.mark.parametrize("case, asked, fields", MISMATCHES, ids=[case for case, *_ in MISMATCHES])
def test_identity_mismatch_names_each_differing_field(tmp_path, egm96_model, case, asked, fields):
    path = tmp_path / "field.vhf"
    write_field_file(path, {"model": model_identity(egm96_model)}, {})
    field_file = read_field_file(path)
    check_model_identity(field_file, egm96_model)
    model, degree, order = asked(egm96_model)
    differences = identity_differences(field_file.header["model"], model, degree, order)
    assert [text.split(":")[0] for text in differences] == fields
    with pytest.raises(FittedFieldFileError, match="the file was fitted to another model") as raised:
        check_model_identity(field_file, model, degree, order)
    assert str(raised.value).startswith(f"{path}: ") and all(f"{field}: " in str(raised.value) for field in fields)


def test_a_model_that_cannot_give_the_files_field_is_refused(tmp_path, egm96_gfc, egm96_model):
    # Catches a check that compares a lower-degree model with itself instead of with the file's degree.
    path = tmp_path / "field.vhf"
    write_field_file(path, {"model": model_identity(egm96_model)}, {})
    with pytest.raises(FittedFieldFileError, match=r"another model .*: degree 4 is outside 2 \.\.\. 3") as raised:
        check_model_identity(read_field_file(path), vh.load_icgem(egm96_gfc, max_degree=3))
    assert raised.value.path == str(path)
    write_field_file(path, {"fit": {}}, {})
    with pytest.raises(FittedFieldFileError, match="no model identity"):
        check_model_identity(read_field_file(path), egm96_model)


def test_pickle_carries_the_path_and_maps_the_file_again(sound_file):
    # Catches arrays shipped by value (hundreds of MB through a scheduler) or a pickle losing the map.
    opened = read_field_file(sound_file)
    data = pickle.dumps(opened)
    assert len(data) < 1024 and b"sound.vhf" in data
    again = pickle.loads(data)
    assert isinstance(again, FieldFile) and again.path == str(sound_file)
    assert (again.header, again.header_sha256) == (opened.header, opened.header_sha256)
    for name, array in opened.arrays.items():
        assert again.arrays[name].tobytes() == array.tobytes() and is_mapped(again.arrays[name])


def test_a_spawned_worker_maps_the_file_it_is_sent(sound_file):
    # Catches a FieldFile that only pickles within one process: a spawned worker inherits nothing,
    # receives the path and checksum, and maps the same bytes itself.
    opened = read_field_file(sound_file)
    with ProcessPoolExecutor(max_workers=1, mp_context=multiprocessing.get_context("spawn")) as pool:
        process, digests, mapped = pool.submit(mapped_digests, opened).result(timeout=300)
    assert process != os.getpid() and mapped
    assert digests == {name: hashlib.sha256(array.tobytes()).hexdigest() for name, array in opened.arrays.items()}


def test_unpickling_a_changed_file_raises(sound_file):
    # Catches a worker that would compute with another fit than the client's.
    data = pickle.dumps(read_field_file(sound_file))
    write_field_file(sound_file, HEADER, {"a": np.linspace(0, 2, 100), "b": np.arange(10, dtype=np.int32)})
    with pytest.raises(FittedFieldFileError, match="the file changed since it was pickled") as raised:
        pickle.loads(data)
    assert raised.value.path == str(sound_file)
    sound_file.write_bytes(b"")
    with pytest.raises(FittedFieldFileError, match="the file is empty"):
        pickle.loads(data)
