"""The map command: a PNG of the radial perturbing acceleration, its grid, its workers and its argument errors."""

import io
import subprocess
import sys
import time

import numpy as np
import pytest

from helpers.platforms import require_asset

require_asset()

from matplotlib import image

from helpers import egm96
import velmaris_harmonics as vh
from helpers.harmonic_reference import potential
from velmaris_harmonics._map.field_map import MGAL, map_figure
from velmaris_harmonics._map.map_progress import MapProgress


def run_map(*arguments):
    return subprocess.run([sys.executable, "-m", "velmaris_harmonics", "map", *map(str, arguments)],
                          capture_output=True, text=True, check=False)


def test_map_command_writes_an_image(egm96_gfc, tmp_path):
    out = tmp_path / "map.png"
    begin = time.monotonic()
    done = run_map(egm96_gfc, "--degree", "4", "--altitude", "400", "--out", out, "--step", "3")
    seconds = time.monotonic() - begin
    assert done.returncode == 0, done.stderr
    if seconds < 2.0:  # a quick map reports no progress; on a busy machine it may not be quick
        assert done.stderr == ""
    else:
        assert all(line.startswith("map: ") for line in done.stderr.splitlines()), done.stderr
    pixels = image.imread(out)
    assert pixels.shape[0] > 300 and pixels.shape[1] > 600
    colours = np.unique(pixels[..., :3].reshape(-1, 3), axis=0)
    assert len(colours) > 100  # a colour scale, a colour bar and text, not an empty canvas
    assert pixels[..., :3].std() > 0.1


def test_map_command_reports_a_bad_file(tmp_path):
    bad = tmp_path / "bad.gfc"
    bad.write_text("")
    done = run_map(bad, "--degree", "4", "--altitude", "0", "--out", tmp_path / "never.png")
    assert done.returncode == 1
    assert f"{bad}, line 1: the file is empty" in done.stderr
    assert not (tmp_path / "never.png").exists()


@pytest.mark.parametrize("arguments, message", [
    (["--step", "0"], "--step 0: the grid spacing must be above 0 and at most 180 degrees"),
    (["--step", "-1"], "--step -1: the grid spacing must be above 0"),
    (["--step", "nan"], "--step nan: the grid spacing must be above 0"),
    (["--step", "200"], "--step 200: the grid spacing must be above 0 and at most 180 degrees"),
    (["--step", "7"], "--step 7: the grid spacing must be above 0 and at most 180 degrees, and divide 180"),
    (["--altitude", "-7000"], "--altitude -7000: the map's radius, the reference radius 6378.14 km plus the "
                              "altitude, is -621.864 km; it must be positive"),
    (["--altitude", "-6378.1363"], "is 0 km; it must be positive"),
    (["--altitude", "inf"], "--altitude inf: must be a finite number of km"),
    (["--degree", "1"], "--degree 1: the field starts at degree 2"),
    (["--degree", "5"], "--degree 5: "),
    (["--from-degree", "1"], "--from-degree 1: must lie in 2 ... --degree (4)"),
    (["--from-degree", "5"], "--from-degree 5: must lie in 2 ... --degree (4)"),
    (["--workers", "0"], "--workers 0: at least 1"),
    (["--step", "0.0001"], None),  # a grid too large for memory: refused before anything is drawn
    (["--out", "no/such/folder/map.png"], "the folder"),
])
def test_impossible_arguments_give_one_line_and_exit_code_2(egm96_gfc, tmp_path, arguments, message):
    given = {"--degree": "4", "--altitude": "400", "--out": str(tmp_path / "map.png"), "--step": "30"}
    given.update(zip(arguments[::2], arguments[1::2]))
    done = run_map(egm96_gfc, *[item for pair in given.items() for item in pair])
    if message is None:
        assert done.returncode == 1 and done.stderr.startswith("error: step=0.0001: a grid of ")
        assert not (tmp_path / "map.png").exists()
        return
    assert done.returncode == 2
    assert "Traceback" not in done.stderr
    error_lines = [line for line in done.stderr.splitlines() if "error:" in line]
    assert error_lines == [error_lines[0]] and error_lines[0].startswith("python -m velmaris_harmonics map: error: ")
    assert message in error_lines[0]
    assert done.stderr.startswith("usage: ")
    assert not (tmp_path / "map.png").exists()


def test_map_below_the_reference_radius_warns(egm96_gfc, tmp_path):
    done = run_map(egm96_gfc, "--degree", "4", "--altitude", "-20", "--out", tmp_path / "map.png", "--step", "30")
    assert done.returncode == 0
    assert done.stderr.startswith("warning: --altitude -20 puts the map inside the reference sphere, where the "
                                  "series need not converge")
    assert (tmp_path / "map.png").exists()


@pytest.mark.parametrize("from_degree", [2, 3, 4])
def test_grid_is_the_radial_derivative_of_the_degrees_mapped(egm96_gfc, from_degree):
    # Each degree's potential goes as r^-(n+1), so its radial acceleration is -(n + 1) U_n / r; U_n from
    # closed-form Legendre functions.
    model = vh.load_icgem(egm96_gfc)
    altitude, radius = 400e3, model.reference_radius + 400e3
    grid = vh.acceleration_grid(model, altitude, step=30.0, degree=4, from_degree=from_degree)
    longitudes, latitudes, radial = grid.longitudes, grid.latitudes, grid.radial / MGAL
    lat, lon = np.meshgrid(np.radians(latitudes), np.radians(longitudes), indexing="ij")
    u = radius / model.reference_radius * np.array([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon), np.sin(lat)])
    expected = np.zeros_like(radial)
    for n in range(from_degree, 5):
        C, S = np.zeros_like(model.C), np.zeros_like(model.S)
        C[n], S[n] = model.C[n], model.S[n]
        expected -= (n + 1) * model.gm / model.reference_radius * potential(C, S, 4, 4, *u).real / radius / MGAL
    np.testing.assert_allclose(radial, expected, rtol=1e-10, atol=1e-10 * np.abs(expected).max())


def test_grid_values_are_the_radial_component(egm96_gfc):
    # J2 dominates: at the poles the radial perturbation is about +3 (R/r)⁴ (GM/R²) J2, at the equator −1/2 of that.
    model = vh.load_icgem(egm96_gfc)
    grid = vh.acceleration_grid(model, 400e3, step=45.0, degree=4)
    latitudes, radial = grid.latitudes, grid.radial / MGAL
    j2 = -np.sqrt(5) * model.C[2, 0]
    pole = 3 * (model.reference_radius / (model.reference_radius + 400e3)) ** 4 * model.gm / model.reference_radius**2 * j2
    assert latitudes[0] == -90 and latitudes[-1] == 90
    np.testing.assert_allclose(radial[-1], pole / 1e-5, rtol=0.01)
    np.testing.assert_allclose(radial[len(latitudes) // 2], -pole / 2 / 1e-5, rtol=0.03)  # C22 and others: 2 %


def test_map_shows_the_grid_of_its_threads_which_is_the_point_field(egm96_gfc):
    pytest.importorskip("matplotlib")
    model = vh.load_icgem(egm96_gfc)
    reported = []
    figure = map_figure(model, 4, 400e3, 12.0, from_degree=3, threads=2,
                        progress=lambda done, total: reported.append((done, total)))
    shown = figure.axes[0].collections[0].get_array().reshape(16, 31)
    alone = vh.acceleration_grid(model, 400e3, 12.0, degree=4, from_degree=3).radial / MGAL
    assert shown.tobytes() == alone.tobytes()
    # Point by point, as the map computed before it drew from the grid.
    function = vh.perturbing_acceleration(vh.GravityModel(
        "EGM96 from degree 3", model.gm, model.reference_radius, 4, 4,
        np.where(np.arange(5)[:, None] >= 3, model.C, 0.0), np.where(np.arange(5)[:, None] >= 3, model.S, 0.0)), degree=4)
    radius = model.reference_radius + 400e3
    latitudes, longitudes = np.radians(np.arange(-90.0, 96.0, 12.0)), np.radians(np.arange(-180.0, 186.0, 12.0))
    for i, latitude in enumerate(latitudes):
        for j, longitude in enumerate(longitudes):
            unit = np.array([np.cos(latitude) * np.cos(longitude), np.cos(latitude) * np.sin(longitude), np.sin(latitude)])
            expected = function.compute(radius * unit) @ unit / MGAL
            assert abs(shown[i, j] - expected) <= 1e-12 * model.gm / radius**2 / MGAL
    counts = [done for done, _ in reported]
    assert counts == sorted(counts) and counts[-1] == shown.size and {total for _, total in reported} == {shown.size}


class Clock:
    def __init__(self):
        self.now = 100.0

    def __call__(self):
        return self.now


def test_progress_of_a_long_map_only():
    clock, stream = Clock(), io.StringIO()
    progress = MapProgress(stream, clock, after=2.0, every=5.0)
    for seconds, done in [(1.0, 10), (3.0, 30), (4.0, 40), (8.5, 85), (9.0, 90), (10.0, 100)]:
        clock.now = 100.0 + seconds
        progress(done, 100)
    assert stream.getvalue().splitlines() == [
        "map: 30% of 100 points, about 7 s left",
        "map: 85% of 100 points, about 2 s left",
        "map: 100 points in 10 s",
    ]
    stream = io.StringIO()
    quick = MapProgress(stream, clock)
    for done in (50, 100):
        quick(done, 100)
    assert stream.getvalue() == ""


def test_time_left_waits_for_a_settled_rate():
    """Workers take 3 s to start, then do 10 points a second: no estimate until the rate rests on 10% of
    the points, and every estimate then is the time the rest takes at that rate."""
    clock, stream = Clock(), io.StringIO()
    progress = MapProgress(stream, clock, after=2.0, every=1.0, settle=0.1)
    for done in range(2, 1000, 2):
        clock.now = 103.0 + 0.1 * done
        progress(done, 1000)
    lines = stream.getvalue().splitlines()
    assert lines[0] == "map: 0% of 1000 points"  # 2 points in: nothing to measure yet
    with_estimate = [line for line in lines if "left" in line]
    assert len(with_estimate) > 50
    for line in lines:
        done = 10 * int(line.split("%")[0].removeprefix("map: "))
        if "left" in line:
            assert done >= 100, line  # measured over the 98 points after the first rows
            assert line.endswith(f", about {(1000 - done) / 10:.0f} s left"), line
        else:
            assert done <= 100, line


def test_colour_bar_states_that_positive_is_outward(egm96_gfc):
    """Red is positive: the bar's label says which way that points, and the values agree. At equal
    radius J2 weakens the pull over the poles (outward, positive) and strengthens it over the equator."""
    pytest.importorskip("matplotlib")
    figure = map_figure(vh.load_icgem(egm96_gfc), 4, 400e3, 30.0)
    image_axes, bar_axes = figure.axes
    assert "positive outward (away from the body)" in bar_axes.get_ylabel()
    radial = image_axes.collections[0].get_array().reshape(7, 13)
    assert (radial[0] > 0).all() and (radial[-1] > 0).all() and (radial[3] < 0).all()
