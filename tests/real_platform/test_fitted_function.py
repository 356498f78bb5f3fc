"""fitted_acceleration_function beside the real asset_asrl: a small fit built by the companion and written to a
fitted-field file, read by the native function from its memory map. Inside the shell it is the exact degree-2
series plus the NumPy reading of the fit's cells; its adjoint Hessian is the derivative of its own Jacobian;
outside the shell it is acceleration_function to the bit; arguments and files it cannot use are ValueError or
OSError; it keeps working after the file is removed."""

import json
import os
import shutil

import numpy as np
import pytest

from helpers.egm96 import REFERENCE_RADIUS as R_EARTH
from helpers.kaula_field import kaula_model

pytest.importorskip("ducc0")

from velmaris_harmonics._fitted.field_file_writing import write_field_file  # noqa: E402
from velmaris_harmonics._fitted.potential_fitting import N_EXACT, fit_potential  # noqa: E402

DEGREE, BOTTOM, TOP, TOLERANCE = 10, 300e3, 500e3, 1e-9  # a few seconds


def array_offsets(path):
    """Each array's byte offset, read from the file's own table (not through the companion's reader)."""
    with open(path, "rb") as file:
        preamble = file.read(24)
        header_length = int.from_bytes(preamble[8:16], "little")
        document = json.loads(file.read(header_length))
    return {entry["name"]: entry["offset"] for entry in document["arrays"]}


@pytest.fixture(scope="module")
def fitted(tmp_path_factory):
    """The fit, its file, and the native function's arguments for it."""
    model = kaula_model(DEGREE)
    R = model.reference_radius
    fit = fit_potential(model, R + BOTTOM, R + TOP, tolerance=TOLERANCE)
    path = str(tmp_path_factory.mktemp("fitted") / "small.vhfield")
    write_field_file(path, fit.header, fit.arrays())
    layout, header = fit.layout, fit.header
    arguments = [path, array_offsets(path)["coefficients"], header["p"], layout.coefficients.shape[0],
                 layout.layer_s, layout.layer_cells, layout.layer_first_cell, header["n_exact"],
                 fit.C, fit.S, header["degree"], header["order"]]
    return model, fit, arguments


def shell_points(rng, count, low, high):
    d = rng.standard_normal((count, 3))
    return d / np.linalg.norm(d, axis=1)[:, None] * rng.uniform(low, high, count)[:, None]


def bits(values):
    return np.ascontiguousarray(values, dtype=float).view(np.uint64)


def test_inside_the_shell_the_exact_part_plus_the_cells_reading_in_numpy(native, fitted, rng):
    """Catches a wrong offset, cell, layer or local coordinate, or a chain rule that differs from the layout's
    NumPy reading: value and Jacobian against the exact degree-2 part plus FittedLayout's gradient and
    Hessian, to rounding."""
    model, fit, arguments = fitted
    R = model.reference_radius
    f = native.fitted_acceleration_function(*arguments)
    low = native.acceleration_function(fit.C[:N_EXACT + 1, :N_EXACT + 1], fit.S[:N_EXACT + 1, :N_EXACT + 1],
                                       N_EXACT, min(fit.header["order"], N_EXACT))
    x = shell_points(rng, 200, (R + BOTTOM) / R, (R + TOP) / R)
    _, gradient, hessian = fit.layout.evaluate(x)
    for point, g, h in zip(x, gradient, hessian):
        r = np.linalg.norm(point)
        np.testing.assert_allclose(f.compute(point), np.asarray(low.compute(point)) + g, rtol=0, atol=1e-14 / r ** 2)
        np.testing.assert_allclose(f.jacobian(point), np.asarray(low.jacobian(point)) + h, rtol=0,
                                   atol=1e-13 / r ** 3)


def test_the_fit_stands_for_the_full_series_to_its_tolerance(native, fitted, rng):
    """Catches a function that reads the right cells but the wrong series beside them: inside the shell it is
    within the fit's tolerance of acceleration_function of the full degree."""
    model, fit, arguments = fitted
    R = model.reference_radius
    f = native.fitted_acceleration_function(*arguments)
    full = native.acceleration_function(fit.C, fit.S, DEGREE, DEGREE)
    for point in shell_points(rng, 100, (R + BOTTOM) / R, (R + TOP) / R):
        r = np.linalg.norm(point)
        assert np.linalg.norm(np.subtract(f.compute(point), full.compute(point))) <= TOLERANCE / r ** 2
        assert np.abs(np.subtract(f.jacobian(point), full.jacobian(point))).max() <= 1e4 * TOLERANCE / r ** 3


def test_the_adjoint_hessian_is_the_derivative_of_its_own_jacobian(native, fitted, rng):
    """Catches a third derivative that is not the fitted function's: central differences of lambda^T J."""
    model, fit, arguments = fitted
    R = model.reference_radius
    f = native.fitted_acceleration_function(*arguments)
    step = 1e-5
    for point in shell_points(rng, 20, (R + BOTTOM) / R + 2 * step, (R + TOP) / R - 2 * step):
        multipliers = rng.uniform(-1, 1, 3)
        hessian = np.asarray(f.adjointhessian(point, multipliers))
        by_differences = np.empty((3, 3))
        for j in range(3):
            e = np.zeros(3)
            e[j] = step
            by_differences[:, j] = multipliers @ (np.asarray(f.jacobian(point + e)) -
                                                  np.asarray(f.jacobian(point - e))) / (2 * step)
        np.testing.assert_allclose(hessian, by_differences, rtol=0, atol=1e-7 * np.abs(hessian).max())
        value, jacobian, gradient, computed_hessian = f.computeall(point, multipliers)
        np.testing.assert_array_equal(bits(computed_hessian), bits(hessian))
        np.testing.assert_array_equal(bits(jacobian), bits(f.jacobian(point)))


@pytest.mark.parametrize("low, high", [(1.0, (R_EARTH + BOTTOM) / R_EARTH * (1 - 1e-12)),
                                       ((R_EARTH + TOP) / R_EARTH * (1 + 1e-12), 3.0)])
def test_outside_the_shell_acceleration_function_to_the_bit(native, fitted, rng, low, high):
    """Catches a shell test that lets points outside reach the cells, or an outside path of other rounding."""
    model, fit, arguments = fitted
    assert model.reference_radius == R_EARTH
    f = native.fitted_acceleration_function(*arguments)
    full = native.acceleration_function(fit.C, fit.S, DEGREE, DEGREE)
    for point in shell_points(rng, 30, low, high):
        multipliers = rng.uniform(-1, 1, 3)
        np.testing.assert_array_equal(bits(f.compute(point)), bits(full.compute(point)))
        np.testing.assert_array_equal(bits(f.jacobian(point)), bits(full.jacobian(point)))
        np.testing.assert_array_equal(bits(f.adjointhessian(point, multipliers)),
                                      bits(full.adjointhessian(point, multipliers)))


def changed(arguments, index, value):
    out = list(arguments)
    out[index] = value
    return out


@pytest.mark.parametrize("name, index, change", [
    ("offset beyond the file", 1, lambda a: a + (1 << 40)),
    ("offset negative", 1, lambda a: -64),
    ("offset unaligned", 1, lambda a: a + 4),
    ("one cell too many", 3, lambda a: a + 1),
    ("p of another layout", 2, lambda a: a + 1),
    ("layer bounds one short", 4, lambda a: a[:-1]),
    ("layer bounds increasing", 4, lambda a: a[::-1].copy()),
    ("first cells past the coefficients", 6, lambda a: a + 1),
    ("exact degree above the degree", 7, lambda a: DEGREE + 1),
    ("degree beyond the matrices", 10, lambda a: DEGREE + 1),
    ("order above the degree", 11, lambda a: DEGREE + 1),
])
def test_arguments_that_do_not_fit_are_value_errors(native, fitted, name, index, change):
    """Catches an argument that reaches memory beyond the mapping or the layout instead of being refused."""
    _, _, arguments = fitted
    with pytest.raises(ValueError):
        native.fitted_acceleration_function(*changed(arguments, index, change(arguments[index])))


def test_files_that_cannot_be_mapped_are_os_errors(native, fitted, tmp_path):
    """Catches a crash, or a wrong exception, on a missing file, a folder, or an empty file."""
    _, _, arguments = fitted
    with pytest.raises(FileNotFoundError) as missing:
        native.fitted_acceleration_function(*changed(arguments, 0, str(tmp_path / "missing.vhfield")))
    assert missing.value.filename == str(tmp_path / "missing.vhfield")
    with pytest.raises((OSError, ValueError)):
        native.fitted_acceleration_function(*changed(arguments, 0, str(tmp_path)))
    (tmp_path / "empty.vhfield").write_bytes(b"")
    with pytest.raises(ValueError):
        native.fitted_acceleration_function(*changed(arguments, 0, str(tmp_path / "empty.vhfield")))


def test_the_function_and_asset_copies_keep_the_mapping_after_the_file_is_removed(native, asset, fitted, rng,
                                                                                  tmp_path):
    """Catches a mapping tied to the file's name or to the first Python object: an ASSET expression over the
    function, and the function itself, give the same bits after the file is removed and the object dropped."""
    model, _, arguments = fitted
    R = model.reference_radius
    copy_path = str(tmp_path / "copy.vhfield")
    shutil.copyfile(arguments[0], copy_path)
    f = native.fitted_acceleration_function(*changed(arguments, 0, copy_path))
    expression = f.eval(asset.VectorFunctions.Arguments(3)) * 1.0
    points = shell_points(rng, 10, (R + BOTTOM) / R, (R + TOP) / R)
    before = [np.asarray(f.jacobian(point)) for point in points]
    os.remove(copy_path)
    for point, jacobian in zip(points, before):
        np.testing.assert_array_equal(bits(f.jacobian(point)), bits(jacobian))
    del f
    for point, jacobian in zip(points, before):
        np.testing.assert_array_equal(bits(expression.jacobian(point)), bits(jacobian))


def test_the_signature_names_the_parameters_in_order(native):
    """Catches a parameter renamed, moved or made nameable, which the Python side codes against."""
    line = native.fitted_acceleration_function.__doc__.splitlines()[0]
    assert line.startswith("fitted_acceleration_function(path: str, coefficients_offset: int, p: int, "
                           "cell_count: int, layer_s:")
    assert ", /) -> asset.VectorFunctions.VectorFunction" in line
    sections = native.fitted_acceleration_function.__doc__
    for section in ("Parameters", "Returns", "Raises"):
        assert f"\n{section}\n" in sections
