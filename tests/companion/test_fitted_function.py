"""A fitted field's function, as the extension evaluates it: its accuracy against the exact series at points it was
neither fitted nor checked at, its derivatives against its own finite differences, its continuity across a cell
face, the exact series outside its shell, and every entry point that takes a model."""

import gc
import math
import os
import pickle
import subprocess
import sys
import warnings

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()

from helpers.fitted_fields import require_fitted_function, shell_points  # noqa: E402
from helpers.kaula_field import kaula_model  # noqa: E402

require_fitted_function()

import velmaris_harmonics as vh  # noqa: E402
import velmaris_harmonics_native as native  # noqa: E402
from velmaris_harmonics._fitted.field_file import read_field_file  # noqa: E402
from velmaris_harmonics._fitted.potential_fit import PotentialFit  # noqa: E402
from velmaris_harmonics._fitted.potential_fitting import JACOBIAN_FACTOR, N_EXACT  # noqa: E402
from velmaris_harmonics._map.fitted_map import fitted_radial  # noqa: E402

KM = 1000.0


def bounds(field, x):
    """The value and Jacobian-entry bounds at the points ``x`` (m): tolerance · GM/r², 1e4 · tolerance · GM/r³."""
    r = np.linalg.norm(x, axis=-1)
    return field.tolerance * field.gm / r ** 2, JACOBIAN_FACTOR * field.tolerance * field.gm / r ** 3


def test_values_and_jacobians_meet_the_tolerance_at_random_points(small_fitted_field):
    """Catches a native lookup, chain rule or exact part that differs from the fit: independent random points,
    against the extension's exact series, within the bounds the fit promises."""
    field = small_fitted_field
    model = kaula_model(field.degree)
    fitted, exact = vh.perturbing_acceleration(field), vh.perturbing_acceleration(model)
    for x in shell_points(field, 300, seed=11):
        value_bound, jacobian_bound = bounds(field, x)
        assert np.linalg.norm(fitted.compute(x) - exact.compute(x)) <= value_bound
        assert np.abs(fitted.jacobian(x) - exact.jacobian(x)).max() <= jacobian_bound


def test_the_extension_evaluates_the_files_polynomials(small_fitted_field):
    """Catches a native evaluation that is accurate but not the fit in the file (another cell, a transposed
    coefficient order): it equals the NumPy reading of the layout, plus the exact degrees to 2, to rounding."""
    field = small_fitted_field
    model = kaula_model(field.degree)
    fit = PotentialFit.from_file(read_field_file(field.path))
    function = vh.nondimensional_acceleration(field)
    low = vh.nondimensional_acceleration(model, degree=N_EXACT)
    x = shell_points(field, 200, seed=12) / field.reference_radius
    _, gradient, hessian = fit.layout.evaluate(x)
    for point, g, h in zip(x, gradient, hessian):
        np.testing.assert_allclose(function.compute(point), low.compute(point) + g, rtol=0, atol=1e-15)
        np.testing.assert_allclose(function.jacobian(point), low.jacobian(point) + h, rtol=0, atol=1e-14)


def central_differences(function, point, step):
    """Columns of ∂f/∂x by central differences of ``function``'s values."""
    return np.stack([(function.compute(point + step * e) - function.compute(point - step * e)) / (2 * step)
                     for e in np.eye(len(point))], axis=1)


def test_jacobian_and_adjoint_hessian_are_the_fitted_functions_own(small_fitted_field):
    """Catches derivatives of another function than the one evaluated (the exact series', or a missed chain-rule
    term): they equal central differences of the fitted function's values and Jacobian, far inside the bound
    that separates the fit from the exact field."""
    field = small_fitted_field
    function = vh.nondimensional_acceleration(field)
    multipliers = np.array([0.7, -1.3, 0.4])
    step = 1e-6  # of R: the rounding of the differences, 1e-16 / step, and their h² error both near 1e-12
    for point in shell_points(field, 20, seed=13) / field.reference_radius:
        jacobian = function.jacobian(point)
        np.testing.assert_allclose(jacobian, central_differences(function, point, step), rtol=0, atol=3e-11)
        _, _, _, hessian = function.computeall(point, multipliers)
        lagrangian_gradient = type("Lagrangian", (), {
            "compute": staticmethod(lambda x: multipliers @ function.jacobian(x))})
        np.testing.assert_allclose(hessian, central_differences(lagrangian_gradient, point, step), rtol=0,
                                   atol=3e-10)


def test_the_function_is_continuous_across_a_cell_face(small_fitted_field):
    """Catches cells that meet badly (a shifted cell index, t off by one cell): a hair either side of a face
    between two cells of the bottom layer, value and Jacobian meet within twice their bounds."""
    field = small_fitted_field
    layout = PotentialFit.from_file(read_field_file(field.path)).layout
    k = int(layout.layer_cells[0])
    edge = 2.0 / k * (k // 2) - 1.0  # ξ of a face between cells on face 0, the +x face
    s = 0.5 * (layout.layer_s[0] + layout.layer_s[1])
    function = vh.perturbing_acceleration(field)
    for eta in np.linspace(-0.93, 0.91, 7):
        sides = [np.array([1.0, xi, eta]) / math.sqrt(1 + xi * xi + eta * eta) * field.reference_radius / s
                 for xi in (edge - 1e-12, edge + 1e-12)]
        cells = layout.locate(np.array(sides) / field.reference_radius)[0]
        assert cells[0] != cells[1]
        value_bound, jacobian_bound = bounds(field, sides[0])
        assert np.linalg.norm(function.compute(sides[0]) - function.compute(sides[1])) <= 2 * value_bound
        assert np.abs(function.jacobian(sides[0]) - function.jacobian(sides[1])).max() <= 2 * jacobian_bound


def test_outside_the_shell_the_function_is_the_exact_series_to_the_bit(small_fitted_field):
    """Catches a fit used where it was not made, or an exact path that differs from acceleration_function."""
    field = small_fitted_field
    model = kaula_model(field.degree)
    fitted = vh.nondimensional_acceleration(field)
    exact = vh.nondimensional_acceleration(model)
    R = field.reference_radius
    below = shell_points(field, 20, seed=14, bottom=R, top=field.r_min * (1 - 1e-9))
    above = shell_points(field, 20, seed=15, bottom=field.r_max * (1 + 1e-9), top=4 * R)
    for point in np.concatenate([below, above]) / R:
        assert fitted.compute(point).tobytes() == exact.compute(point).tobytes()
        assert fitted.jacobian(point).tobytes() == exact.jacobian(point).tobytes()


def test_units_and_the_central_term_are_the_models(small_fitted_field):
    """Catches GM or the reference radius of a fitted field taken wrongly: km and s with the central term, and
    the deprecated total_acceleration, against the exact model's functions."""
    field = small_fitted_field
    model = kaula_model(field.degree)
    x = shell_points(field, 5, seed=16)
    fitted = vh.perturbing_acceleration(field, length_unit=KM, central=True)
    exact = vh.perturbing_acceleration(model, length_unit=KM, central=True)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", vh.VelmarisHarmonicsDeprecationWarning)
        total = vh.total_acceleration(field, length_unit=KM)
    for point in x:
        value_bound = bounds(field, point)[0] / KM
        assert np.linalg.norm(fitted.compute(point / KM) - exact.compute(point / KM)) <= value_bound
        assert total.compute(point / KM).tobytes() == fitted.compute(point / KM).tobytes()


@pytest.mark.parametrize("kind", ["fixed", "uniform", "iau moon", "spice"])
def test_inertial_acceleration_turns_the_fitted_field_with_every_rotation(small_fitted_field, epoch, kind):
    """Catches a rotation kind whose expression does not carry a fitted field: inertial points whose body-fixed
    image lies in the shell, against the exact model's inertial function."""
    field = small_fitted_field
    model = kaula_model(field.degree)
    rotation = {"fixed": vh.FixedRotation(), "uniform": vh.UniformRotation(7.292115e-5, 0.3, 0.2, 1.3),
                "iau moon": vh.IAURotation.moon(epoch),
                "spice": vh.SpiceRotation("ITRF93", "J2000", epoch, epoch + 86400.0)}[kind]
    fitted = vh.inertial_acceleration(field, rotation, length_unit=KM)
    exact = vh.inertial_acceleration(model, rotation, length_unit=KM)
    for point, t in zip(shell_points(field, 5, seed=17), [0.0, 600.0, 3600.0, 20000.0, 86000.0]):
        argument = np.append(point / KM, t)
        value_bound, jacobian_bound = bounds(field, point)
        assert np.linalg.norm(fitted.compute(argument) - exact.compute(argument)) <= value_bound / KM
        assert np.abs(fitted.jacobian(argument)[:, :3] - exact.jacobian(argument)[:, :3]).max() <= jacobian_bound


@pytest.mark.parametrize("from_degree", [2, 3])
def test_the_map_draws_the_fitted_functions_values(small_fitted_field, from_degree):
    """Catches a map of a fitted field that is not its field (another radius, the exact degree-2 part left in
    for from_degree 3): the radial component at the nodes against the exact model's grid."""
    pytest.importorskip("ducc0")
    field = small_fitted_field
    model = kaula_model(field.degree)
    altitude = field.r_min - field.reference_radius + 50e3
    longitudes, latitudes, radial = fitted_radial(field, altitude, 30.0, from_degree=from_degree)
    grid = vh.acceleration_grid(model, altitude, 30.0, from_degree=from_degree)
    np.testing.assert_array_equal(longitudes, grid.longitudes)
    np.testing.assert_array_equal(latitudes, grid.latitudes)
    # The grid itself holds within 1e-12 GM/r²: the fit's bound and the grid's add.
    bound = (field.tolerance + 1e-12) * field.gm / (field.reference_radius + altitude) ** 2
    assert np.abs(radial - grid.radial).max() <= bound


def test_the_map_command_draws_a_saved_fitted_field(small_fitted_field, tmp_path):
    """Catches a command line that takes a fitted field's file for a model file."""
    pytest.importorskip("matplotlib")
    field = small_fitted_field
    path = tmp_path / "field.vhfield"
    pickle.loads(pickle.dumps(field)).save(path)
    out = tmp_path / "map.png"
    done = subprocess.run([sys.executable, "-m", "velmaris_harmonics", "map", str(path), "--degree", "12",
                           "--altitude", "350", "--step", "30", "--out", str(out)],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_the_function_outlives_its_field_and_its_temporary_file(small_fitted_field):
    """Catches a function that reads its coefficients through the field's file after the field, and with it
    the file, is gone: the extension keeps its own map."""
    field = small_fitted_field
    copy = pickle.loads(pickle.dumps(field))
    folder = os.path.dirname(copy.path)
    function = vh.nondimensional_acceleration(copy)
    point = shell_points(field, 1, seed=18)[0] / field.reference_radius
    before = function.compute(point)
    del copy
    gc.collect()
    assert not os.path.exists(folder)
    assert function.compute(point).tobytes() == before.tobytes()


def test_map_cases_sends_a_saved_field_by_path_and_a_fresh_one_by_value(small_fitted_field, tmp_path):
    """Catches a fitted field that does not reach a worker process whole: results on the cluster equal the serial
    ones to the bit, for a field sent by path and one sent by value."""
    distributed = pytest.importorskip("distributed")
    from helpers.dask_solves import evaluate
    from velmaris_harmonics.dask import map_cases

    field = small_fitted_field
    saved = pickle.loads(pickle.dumps(field))
    saved.save(tmp_path / "field.vhfield")
    points = list(shell_points(field, 4, seed=19))
    with distributed.LocalCluster(n_workers=1, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        for sent in (saved, field):
            got = map_cases(client, evaluate, points, sent)
            serial = [evaluate(vh.perturbing_acceleration(sent), point) for point in points]
            assert [[a.tobytes() for a in result] for result in got] == [[a.tobytes() for a in result]
                                                                        for result in serial]
