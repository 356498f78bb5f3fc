"""The public fitted field: what fit_field gives, its files (save, load, memory maps, damage), its pickles, its
progress lines, and the refusals of every entry point; the values of its function are in test_fitted_function."""

import gc
import io
import json
import os
import pickle
import re
import struct
import subprocess
import sys

import numpy as np
import pytest

import velmaris_harmonics as vh
from helpers.field_files import is_mapped, parsed, with_header_text
from helpers.kaula_field import kaula_model
from velmaris_harmonics._fitted.field_file import read_field_file
from velmaris_harmonics._fitted.field_file_writing import write_field_file
from velmaris_harmonics._fitted.fit_progress import FitProgress
from velmaris_harmonics._fitted.potential_fit import LayerReport
from velmaris_harmonics._fitted.potential_fitting import fit_potential


@pytest.fixture
def saved(small_fitted_field, tmp_path):
    """A copy of the shared field, saved to a file of the test's own: (field, path)."""
    field = small_fitted_field
    copy = pickle.loads(pickle.dumps(field))
    path = tmp_path / "small.vhfield"
    copy.save(path)
    return copy, path


def test_the_field_describes_its_fit(small_fitted_field):
    """Catches a property read from the wrong header key, an error claimed above the tolerance, or memory that
    leaves out the coefficients."""
    field = small_fitted_field
    model = kaula_model(field.degree)
    R = model.reference_radius
    assert (field.name, field.gm, field.reference_radius) == (model.name, model.gm, R)
    assert (field.degree, field.order, field.r_min, field.r_max, field.tolerance) == (12, 12, R + 300e3, R + 500e3,
                                                                                       1e-9)
    assert 0 < field.max_error <= field.tolerance and 0 < field.max_jacobian_error <= field.tolerance
    coefficients = read_field_file(field.path).arrays["coefficients"]
    assert coefficients.nbytes < field.nbytes < coefficients.nbytes + 64 * 1024
    source = field.source_model()
    np.testing.assert_array_equal(source.C, model.C)
    np.testing.assert_array_equal(source.S, model.S)


def test_the_coefficients_offset_is_where_the_file_holds_them(small_fitted_field):
    """Catches an offset that the extension, which maps the file itself, would read the wrong bytes at."""
    field = small_fitted_field
    data = open(field.path, "rb").read()
    table = {entry["name"]: entry for entry in parsed(data)[4]["arrays"]}
    offsets = read_field_file(field.path).offsets
    assert offsets == {name: entry["offset"] for name, entry in table.items()}
    coefficients = read_field_file(field.path).arrays["coefficients"]
    start = offsets["coefficients"]
    assert data[start:start + coefficients.nbytes] == coefficients.tobytes()


def test_save_and_load_give_the_same_file_memory_mapped(saved, small_fitted_field):
    """Catches a save that changes bytes, a load that reads the coefficients into memory instead of mapping them,
    or a saved field still backed by its temporary file."""
    field = small_fitted_field
    copy, path = saved
    assert copy.path == str(path)
    assert path.read_bytes() == open(field.path, "rb").read()
    for verify in (True, False):
        loaded = vh.load_fitted_field(path, verify=verify)
        assert loaded.path == str(path) and loaded.nbytes == field.nbytes
        assert all(is_mapped(array) for array in loaded._file.arrays.values())


def test_the_temporary_file_goes_with_the_field_or_its_save(small_fitted_field, tmp_path):
    """Catches temporary files left behind: a fresh fit's folder is removed when the field is collected, and
    when it is saved elsewhere."""
    field = small_fitted_field
    collected = pickle.loads(pickle.dumps(field))
    folder = os.path.dirname(collected.path)
    assert os.path.isfile(collected.path) and collected.path != field.path
    del collected
    gc.collect()
    assert not os.path.exists(folder)
    kept = pickle.loads(pickle.dumps(field))
    folder = os.path.dirname(kept.path)
    kept.save(tmp_path / "kept.vhfield")
    assert not os.path.exists(folder) and os.path.isfile(tmp_path / "kept.vhfield")


def test_a_fresh_fit_pickles_by_value_and_a_saved_one_by_path(saved, small_fitted_field):
    """Catches a fresh fit pickled by a path no other process can see, or a saved one whose coefficients travel
    through every Dask scheduler; and a pickle that outlives a change of its file."""
    field = small_fitted_field
    by_value = pickle.dumps(field)
    assert len(by_value) > field.nbytes
    fresh = pickle.loads(by_value)
    assert fresh.path != field.path and open(fresh.path, "rb").read() == open(field.path, "rb").read()
    copy, path = saved
    by_path = pickle.dumps(copy)
    assert len(by_path) < 2000 and str(path).encode() in by_path
    assert pickle.loads(by_path).path == str(path)
    write_field_file(path, {"note": "another file"}, {})
    with pytest.raises(vh.FittedFieldFileError, match="changed since it was pickled"):
        pickle.loads(by_path)


def test_dask_names_a_field_by_its_file():
    """Catches a token that differs between two pickles of one saved field (each batch would rebuild its
    function) or is the same for two different fields."""
    dask_base = pytest.importorskip("dask.base")
    model = kaula_model(8)
    R = model.reference_radius
    one, other = (vh.fit_field(model, R + top - 100e3, R + top, tolerance=1e-9, progress=False)
                  for top in (400e3, 500e3))
    assert dask_base.tokenize(one) != dask_base.tokenize(other)
    assert dask_base.tokenize(one) == dask_base.tokenize(one)


def truncated(data):
    return data[:len(data) // 2]


def flipped_coefficient(data):
    start = {e["name"]: e for e in parsed(data)[4]["arrays"]}["coefficients"]["offset"] + 8 * 17
    return data[:start] + bytes([data[start] ^ 0x10]) + data[start + 1:]


def edited(change):
    """The damage of ``change`` to the fit's header, made with the header's checksum right again (no longer
    text: the bytes stay where they were)."""
    def damage(data):
        document = parsed(data)[4]
        change(document["header"])
        return with_header_text(data, json.dumps(document, sort_keys=True, separators=(",", ":")).encode())
    return damage


# (case, damage to the file's bytes, what the error says): every kind of damage a load must refuse.
DAMAGE = [
    ("truncated", truncated, "truncated"),
    ("a coefficient's bits", flipped_coefficient, "'coefficients' does not match its checksum"),
    ("a foreign magic", lambda data: b"NOTAFLD" + data[7:], "not a fitted-field file"),
    ("another layout version", edited(lambda header: header.update(layout_version=2)), "layout version 2"),
    ("a header key missing", edited(lambda header: header.pop("p")), "the header lacks p"),
    ("a degree that is not the arrays'", edited(lambda header: header.update(degree=11, order=11)),
     "identity gives degree 12"),
    ("a shell that is not the layers'", edited(lambda header: header.update(r_max=header["r_max"] + 1.0)),
     "layer_s does not span the shell"),
]


@pytest.mark.parametrize("case, damage, message", DAMAGE, ids=[case for case, _, _ in DAMAGE])
def test_a_damaged_file_is_refused_saying_what_is_wrong(saved, case, damage, message):
    """Catches a damaged file read as a wrong field: each damage raises FittedFieldFileError naming the file."""
    _, path = saved
    path.write_bytes(damage(path.read_bytes()))
    with pytest.raises(vh.FittedFieldFileError, match=message) as caught:
        vh.load_fitted_field(path)
    assert caught.value.path == str(path)


def test_a_fitted_field_file_of_other_arrays_is_refused(tmp_path):
    """Catches a well-formed file of the format that holds no fit (another program's arrays) taken as one."""
    path = tmp_path / "other.vhfield"
    write_field_file(path, {"layout_version": 1}, {"values": np.arange(3.0)})
    with pytest.raises(vh.FittedFieldFileError, match="the header lacks p"):
        vh.load_fitted_field(path)


def test_two_fits_give_the_same_file(small_fitted_field, tmp_path):
    """Catches a fit or a temporary file whose bytes depend on the run: fit_field's file is, to the bit, the one
    written from a second build by the builder itself."""
    field = small_fitted_field
    model = kaula_model(field.degree)
    fit = fit_potential(model, field.r_min, field.r_max, tolerance=field.tolerance)
    write_field_file(tmp_path / "again.vhfield", fit.header, fit.arrays())
    assert (tmp_path / "again.vhfield").read_bytes() == open(field.path, "rb").read()


def test_an_unreachable_tolerance_raises_and_leaves_no_file(tmp_path, monkeypatch):
    """Catches a field returned worse than asked, or a temporary folder left by a failed fit."""
    pytest.importorskip("ducc0")
    monkeypatch.setenv("TMPDIR", str(tmp_path))
    import tempfile
    monkeypatch.setattr(tempfile, "tempdir", None)
    model = kaula_model(8)
    R = model.reference_radius
    with pytest.raises(ValueError, match=r"tolerance 1e-19 cannot be met .* the fit reached"):
        vh.fit_field(model, R + 300e3, R + 500e3, tolerance=1e-19, progress=False)
    assert not list(tmp_path.iterdir())


def test_progress_goes_to_a_callable_or_a_line_past_two_seconds(capsys):
    """Catches a progress argument ignored, or lines written for a quick fit."""
    pytest.importorskip("ducc0")
    model = kaula_model(8)
    R = model.reference_radius
    reports = []
    vh.fit_field(model, R + 300e3, R + 500e3, tolerance=1e-9, progress=reports.append)
    assert reports and all(isinstance(report, LayerReport) for report in reports) and reports[-1].done == 1.0
    for progress in (None, False):
        vh.fit_field(model, R + 300e3, R + 500e3, tolerance=1e-9, progress=progress)
    assert capsys.readouterr().err == ""
    with pytest.raises(TypeError, match="progress must be None, False or a callable, not True"):
        vh.fit_field(model, R + 300e3, R + 500e3, tolerance=1e-9, progress=True)


def test_fit_progress_lines_of_a_long_fit_only():
    """Catches lines before 2 s, more than one per interval, or no closing line."""
    now = [100.0]
    stream = io.StringIO()
    progress = FitProgress(7.0e6, 8.0e6, stream, lambda: now[0], after=2.0, every=5.0)
    for seconds, layer, done in [(1.0, 0, 0.5), (3.0, 0, 0.75), (4.0, 0, 1.0), (9.0, 1, 0.25), (9.5, 1, 1.0)]:
        now[0] = 100.0 + seconds
        progress(LayerReport(layer, 8 * (layer + 1), 7.0e6 + 5e5 * layer, 7.5e6 + 5e5 * layer, done, None, None))
    progress.finished()
    assert stream.getvalue().splitlines() == [
        "fit: layer 0 (8 cells per face edge, 7000 to 7500 km) 75% done; 0% of the shell's thickness below it",
        "fit: layer 1 (16 cells per face edge, 7500 to 8000 km) 25% done; 50% of the shell's thickness below it",
        "fit: 2 layers in 10 s",
    ]
    quiet = io.StringIO()
    quick = FitProgress(7.0e6, 8.0e6, quiet, lambda: now[0])
    quick(LayerReport(0, 8, 7.0e6, 8.0e6, 1.0, 0.5, 0.5))
    quick.finished()
    assert quiet.getvalue() == ""


def entry_points(field, **truncation):
    """Every public builder that takes a model, called with ``field``."""
    from distributed import Client  # noqa: F401  (map_cases refuses before it reaches a client)
    from velmaris_harmonics.dask import map_cases

    yield lambda: vh.nondimensional_acceleration(field, **truncation)
    yield lambda: vh.perturbing_acceleration(field, 1000.0, central=True, **truncation)
    yield lambda: vh.inertial_acceleration(field, vh.FixedRotation(), **truncation)
    yield lambda: map_cases(None, print, [1], field, **truncation)


@pytest.mark.parametrize("truncation", [{"degree": 11}, {"order": 11}, {"degree": 12, "order": 3}])
def test_every_entry_point_refuses_another_truncation_naming_both(small_fitted_field, truncation):
    """Catches a fitted field evaluated as if it held a truncation it was not fitted to."""
    pytest.importorskip("distributed")
    field = small_fitted_field
    for build in entry_points(field, **truncation):
        with pytest.raises(ValueError, match=r"degree \d+ and order \d+ differ from the fitted field's degree 12 "
                                             r"and order 12"):
            build()


def test_a_builder_refuses_what_is_neither_model_nor_fitted_field():
    """Catches a confusing AttributeError deep inside for, say, a path passed instead of a loaded field."""
    with pytest.raises(TypeError, match="a GravityModel or a FittedField, not of str"):
        vh.nondimensional_acceleration("egm96.vhfield")


@pytest.mark.parametrize("file, degree, status, message", [
    ("saved", 11, 2, "--degree 11: the fitted field .* holds degree 12"),
    ("truncated", 12, 1, "error: .*the file is truncated"),
])
def test_the_map_command_refuses_another_degree_or_a_damaged_fitted_file(saved, file, degree, status, message):
    """Catches a command line that maps a fitted field at a degree it was not fitted to, or reads a damaged
    fitted file as a model file (whose error would speak of lines)."""
    _, path = saved
    if file == "truncated":
        path.write_bytes(truncated(path.read_bytes()))
    done = subprocess.run([sys.executable, "-m", "velmaris_harmonics", "map", str(path), "--degree", str(degree),
                           "--altitude", "350", "--out", str(path.with_suffix(".png"))],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == status and re.search(message, done.stderr), done.stderr
    assert not path.with_suffix(".png").exists()


def test_the_header_sizes_are_those_of_the_format(saved):
    """Catches a saved file whose preamble's file length is not its size (a copy cut short or padded)."""
    _, path = saved
    data = path.read_bytes()
    assert struct.unpack_from("<Q", data, 16)[0] == len(data)
