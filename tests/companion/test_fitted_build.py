"""Building a fitted potential: its accuracy at points it was neither fitted nor checked at, against the native
series; its continuity across cells, layers and cube faces; deterministic bytes; and its refusals."""

import sys

import numpy as np
import pytest

from helpers.fitted_errors import largest_errors
from helpers.kaula_field import kaula_model
from velmaris_harmonics._fitted.cube_faces import point_on_face
from velmaris_harmonics._fitted.field_file import read_field_file
from velmaris_harmonics._fitted.field_file_writing import write_field_file
from velmaris_harmonics._fitted.model_identity import check_model_identity
from velmaris_harmonics._fitted.potential_fit import PotentialFit
from velmaris_harmonics._fitted.potential_fitting import CHECK_T, JACOBIAN_FACTOR, N_EXACT, fit_potential

pytest.importorskip("ducc0")

DEGREE, BOTTOM, TOP, TOLERANCE = 30, 200e3, 20000e3, 1e-10  # three layers, a few seconds


@pytest.fixture(scope="module")
def small(tmp_path_factory):
    """The small case, built with its progress reports, written to a file and read back."""
    model = kaula_model(DEGREE)
    reports = []
    fit = fit_potential(model, model.reference_radius + BOTTOM, model.reference_radius + TOP,
                        tolerance=TOLERANCE, progress=reports.append)
    path = tmp_path_factory.mktemp("fit") / "small.vhfield"
    write_field_file(path, fit.header, fit.arrays())
    return model, PotentialFit.from_file(read_field_file(path)), reports, path


def test_fit_meets_its_tolerance_at_random_points_against_the_native_series(small):
    """Catches a wrong chain rule, face, cell or layer lookup, or sampling: points neither fitted nor checked,
    against the series of the extension, not ducc0's."""
    model, fit, _, _ = small
    value, jacobian = largest_errors(model, fit, BOTTOM, TOP, 300, seed=5)
    assert value <= 1.0 and jacobian <= 1.0


def test_a_lower_order_is_fitted_to_that_order():
    """Catches orders above the truncation left in the samples, or ducc0 told the wrong highest order."""
    model = kaula_model(12)
    fit = fit_potential(model, model.reference_radius + 300e3, model.reference_radius + 500e3, order=6,
                        tolerance=1e-9)
    assert fit.header["order"] == 6 and not fit.C[:, 7:].any() and not fit.S[:, 7:].any()
    value, jacobian = largest_errors(model, fit, 300e3, 500e3, 100, seed=6, order=6)
    assert value <= 1.0 and jacobian <= 1.0


def test_the_file_holds_the_fit_its_model_and_what_it_reached(small):
    """Catches a header that loses a scalar, a model identity that does not match, or a claimed error above
    the tolerance; the progress reports cover the shell without gaps."""
    model, fit, reports, path = small
    header = fit.header
    assert (header["p"], header["n_exact"], header["degree"], header["order"]) == (14, N_EXACT, DEGREE, DEGREE)
    assert header["r_min"] == model.reference_radius + BOTTOM and header["r_max"] == model.reference_radius + TOP
    assert 0 < header["max_error"]["value"] <= TOLERANCE and 0 < header["max_error"]["jacobian"] <= TOLERANCE
    check_model_identity(read_field_file(path), model, DEGREE)
    passed = [report for report in reports if report.done == 1.0]
    assert [report.layer for report in passed] == list(range(len(fit.layout.layer_cells)))
    assert passed[0].bottom == header["r_min"] and passed[-1].top == header["r_max"]
    assert all(a.top == b.bottom for a, b in zip(passed, passed[1:]))
    assert all(report.value <= 1.0 and report.jacobian <= 1.0 for report in passed)
    spheres = header["p"] + 1 + len(CHECK_T)  # sampled, then checked
    for layer in passed:  # each sphere but the last reported before, without errors yet; a refit starts again
        steps = [report.done for report in reports if report.layer == layer.layer and report.done < 1.0]
        assert steps[-(spheres - 1):] == [step / spheres for step in range(1, spheres)]
    assert all(report.value is None and report.jacobian is None for report in reports if report.done < 1.0)
    np.testing.assert_array_equal(fit.layout.layer_s[[0, -1]], model.reference_radius / np.array(
        [header["r_min"], header["r_max"]]))


def seam_points(fit, seam):
    """Pairs of points a hair either side of a seam of the bottom layer (cell, layer or cube face), in R."""
    layout = fit.layout
    k = int(layout.layer_cells[0])
    xi = np.linspace(-0.93, 0.91, 7)
    s_mid = 0.5 * (layout.layer_s[0] + layout.layer_s[1])
    hair = 1e-12
    if seam == "cells":
        edge = 2.0 / k * (k // 2) - 1.0
        face = np.zeros(7, dtype=int)
        return (point_on_face(face, np.full(7, edge - hair), xi, 1 / s_mid),
                point_on_face(face, np.full(7, edge + hair), xi, 1 / s_mid))
    if seam == "layers":
        face = np.zeros(7, dtype=int)
        s = layout.layer_s[1]
        return point_on_face(face, xi, xi[::-1], 1 / (s * (1 + hair))), point_on_face(face, xi, xi[::-1],
                                                                                       1 / (s * (1 - hair)))
    edge_points = point_on_face(np.zeros(7, dtype=int), np.ones(7), xi, 1 / s_mid)  # faces 0 and 1 meet
    return edge_points * [1 + hair, 1, 1], edge_points * [1 - hair, 1, 1]


@pytest.mark.parametrize("seam", ["cells", "layers", "cube faces"])
def test_fit_is_continuous_across_seams_within_the_tolerance(small, seam):
    """Catches cells that are each accurate inside but jump at their shared face (a shifted node, a wrong local
    coordinate at t = ±1): both sides of a seam meet within twice the bound of each."""
    model, fit, _, _ = small
    below, above = seam_points(fit, seam)
    cells_below, cells_above = fit.layout.locate(below)[0], fit.layout.locate(above)[0]
    assert (cells_below != cells_above).all()
    _, g_below, h_below = fit.layout.evaluate(below)
    _, g_above, h_above = fit.layout.evaluate(above)
    r = np.linalg.norm(below, axis=1)
    assert (np.linalg.norm(g_below - g_above, axis=1) * r ** 2 <= 2 * TOLERANCE).all()
    assert (np.abs(h_below - h_above).max(axis=(1, 2)) * r ** 3 <= 2 * JACOBIAN_FACTOR * TOLERANCE).all()


def test_two_builds_write_the_same_bytes(tmp_path):
    """Catches a build that depends on threads, timing or hash order: same inputs, same file."""
    model = kaula_model(12)
    paths = []
    for name in ("first", "second"):
        fit = fit_potential(model, model.reference_radius + 300e3, model.reference_radius + 500e3, tolerance=1e-9)
        paths.append(tmp_path / name)
        write_field_file(paths[-1], fit.header, fit.arrays())
    assert paths[0].read_bytes() == paths[1].read_bytes()


def test_unreachable_tolerance_raises_saying_what_was_reached():
    """Catches a builder that returns a field worse than asked, or one that loops without end."""
    model = kaula_model(12)
    with pytest.raises(ValueError, match=r"tolerance 1e-19 cannot be met at p = 14: .*; the fit reached "
                                         r"\S+ of the value bound and \S+ of the Jacobian bound"):
        fit_potential(model, model.reference_radius + 300e3, model.reference_radius + 500e3, tolerance=1e-19)


@pytest.mark.parametrize("change, argument", [
    ({"r_min": 6378136.3 - 1.0}, "r_min"),
    ({"r_max": 6378136.3 + 300e3}, "r_max"),
    ({"r_max": 6378136.3 + 200e3}, "r_max"),
    ({"degree": 2}, "degree"),
    ({"degree": 13}, "degree"),
    ({"order": 13}, "order"),
    ({"tolerance": 0.0}, "tolerance"),
    ({"tolerance": float("nan")}, "tolerance"),
    ({"p": 1}, "p"),
])
def test_bad_arguments_raise_naming_the_argument(change, argument):
    """Catches an argument that slips through to a meaningless fit or an endless search."""
    model = kaula_model(12)
    arguments = {"r_min": model.reference_radius + 300e3, "r_max": model.reference_radius + 500e3} | change
    r_min, r_max = arguments.pop("r_min"), arguments.pop("r_max")
    with pytest.raises(ValueError, match=rf"^{argument}\b"):
        fit_potential(model, r_min, r_max, **arguments)


def test_without_ducc0_the_error_names_the_extra(monkeypatch):
    """Catches a bare ModuleNotFoundError where ducc0, which samples the exact field, is missing."""
    model = kaula_model(12)
    monkeypatch.setitem(sys.modules, "ducc0", None)  # import ducc0 then raises ImportError
    with pytest.raises(ImportError, match=r"pip install 'velmaris-harmonics-native\[grid\]'"):
        fit_potential(model, model.reference_radius + 300e3, model.reference_radius + 500e3, tolerance=1e-9)
