"""acceleration_grid against the point field at a table of nodes: both poles, the antimeridian, and between."""

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()
pytest.importorskip("ducc0")

import velmaris_harmonics as vh
from helpers.harmonic_reference import potential
from helpers.kaula_field import kaula_model

# (latitude, longitude) in degrees: both poles at several meridians, both ends of the antimeridian,
# the equator, rings next to the poles, and mid-latitudes where high orders peak.
NODES = [(90, -180), (90, 0), (90, 75), (-90, -180), (-90, 30), (-90, 180), (0, -180), (0, 180), (0, 0),
         (85, -180), (-85, 180), (45, 15), (-30, -120), (60, 165), (-65, 90), (10, -5)]


def local_axes(latitude, longitude):
    """Up, north and east at a node; at a pole those of the node's meridian."""
    la, lo = np.radians(latitude), np.radians(longitude)
    up = np.array([np.cos(la) * np.cos(lo), np.cos(la) * np.sin(lo), np.sin(la)])
    north = np.array([-np.sin(la) * np.cos(lo), -np.sin(la) * np.sin(lo), np.cos(la)])
    east = np.array([-np.sin(lo), np.cos(lo), 0.0])
    return up, north, east


def truncated(model, from_degree, order):
    """The model with degrees below from_degree and orders above order zeroed, for the point field."""
    keep = (np.arange(model.max_degree + 1)[:, None] >= from_degree) & (np.arange(model.max_degree + 1) <= order)
    return vh.GravityModel(model.name, model.gm, model.reference_radius, model.max_degree, model.max_degree,
                           np.where(keep, model.C, 0.0), np.where(keep, model.S, 0.0))


@pytest.mark.parametrize("degree, altitude, step, from_degree, order", [
    (360, 0.0, 1.0, 2, None),
    (360, 400e3, 0.5, 3, 200),
    (360, -10e3, 2.5, 2, None),
    (1900, 0.0, 5.0, 2, None),
])
def test_each_component_is_the_point_field_in_local_axes(degree, altitude, step, from_degree, order):
    model = kaula_model(degree)
    grid = vh.acceleration_grid(model, altitude, step, degree=degree, order=order, from_degree=from_degree)
    point_field = vh.perturbing_acceleration(truncated(model, from_degree, grid.order), degree=degree)
    radius = model.reference_radius + altitude
    bound = 1e-12 * model.gm / radius**2
    for latitude, longitude in NODES:
        i, j = np.flatnonzero(grid.latitudes == latitude), np.flatnonzero(grid.longitudes == longitude)
        assert i.size == j.size == 1, (latitude, longitude)  # each node of the table is a node of the grid
        up, north, east = local_axes(latitude, longitude)
        a = point_field.compute(radius * up)
        expected = [a @ up, a @ north, a @ east]
        found = [grid.radial[i[0], j[0]], grid.north[i[0], j[0]], grid.east[i[0], j[0]]]
        assert np.abs(np.subtract(found, expected)).max() <= bound, (latitude, longitude, found, expected)
        assert np.abs(expected).max() > 1e4 * bound  # the values compared are far above the bound


def test_potential_and_its_radial_derivative_are_the_closed_form_sums():
    """U from closed-form Legendre functions; each degree's part goes as r^-(n+1), so radial = -(n+1) U_n / r."""
    model = kaula_model(8)
    grid = vh.acceleration_grid(model, 250e3, 15.0, from_degree=3)
    radius = grid.radius
    lat, lon = np.meshgrid(np.radians(grid.latitudes), np.radians(grid.longitudes), indexing="ij")
    u = radius / model.reference_radius * np.array([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon), np.sin(lat)])
    expected_potential, expected_radial = np.zeros_like(lat), np.zeros_like(lat)
    for n in range(3, 9):
        C, S = np.zeros_like(model.C), np.zeros_like(model.S)
        C[n], S[n] = model.C[n], model.S[n]
        part = model.gm / model.reference_radius * potential(C, S, 8, 8, *u).real
        expected_potential += part
        expected_radial -= (n + 1) * part / radius
    scale = model.gm / radius
    np.testing.assert_allclose(grid.potential, expected_potential, rtol=0, atol=1e-13 * scale)
    np.testing.assert_allclose(grid.radial, expected_radial, rtol=0, atol=1e-13 * scale / radius)


def test_threads_and_progress_change_no_value():
    model = kaula_model(600)
    reported = []
    shared = vh.acceleration_grid(model, 0.0, 0.5, threads=2, progress=lambda done, total: reported.append((done, total)))
    alone = vh.acceleration_grid(model, 0.0, 0.5)
    for label in ("radial", "north", "east", "potential"):
        assert getattr(shared, label).tobytes() == getattr(alone, label).tobytes(), label
    counts = [done for done, _ in reported]
    assert len(counts) > 1 and counts == sorted(counts) and counts[-1] == shared.radial.size
    assert {total for _, total in reported} == {shared.radial.size}


def test_the_antimeridian_column_closes_the_grid():
    grid = vh.acceleration_grid(kaula_model(40), 0.0, 3.0)
    assert grid.longitudes[0] == -180 and grid.longitudes[-1] == 180
    assert grid.latitudes[0] == -90 and grid.latitudes[-1] == 90 and np.all(np.diff(grid.latitudes) == 3.0)
    for label in ("radial", "north", "east", "potential"):
        values = getattr(grid, label)
        assert values.shape == (61, 121)
        np.testing.assert_array_equal(values[:, 0], values[:, -1])
        assert not values.flags.writeable
