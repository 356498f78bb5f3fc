"""The map command writes a PNG of the radial perturbing acceleration that is not blank."""

import subprocess
import sys

import numpy as np
from matplotlib import image

import velmaris_harmonics as vh
from velmaris_harmonics.field_map import radial_acceleration_grid


def test_map_command_writes_an_image(egm96_gfc, tmp_path):
    out = tmp_path / "map.png"
    done = subprocess.run([sys.executable, "-m", "velmaris_harmonics", "map", str(egm96_gfc), "--degree", "4",
                           "--altitude", "400", "--out", str(out), "--step", "3"],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    pixels = image.imread(out)
    assert pixels.shape[0] > 300 and pixels.shape[1] > 600
    colours = np.unique(pixels[..., :3].reshape(-1, 3), axis=0)
    assert len(colours) > 100  # a colour scale, a colour bar and text, not an empty canvas
    assert pixels[..., :3].std() > 0.1


def test_map_command_reports_a_bad_file(tmp_path):
    bad = tmp_path / "bad.gfc"
    bad.write_text("")
    done = subprocess.run([sys.executable, "-m", "velmaris_harmonics", "map", str(bad), "--degree", "4",
                           "--altitude", "0", "--out", str(tmp_path / "never.png")],
                          capture_output=True, text=True, check=False)
    assert done.returncode == 1
    assert f"{bad}, line 1: the file is empty" in done.stderr
    assert not (tmp_path / "never.png").exists()


def test_grid_values_are_the_radial_component(egm96_gfc):
    # J2 dominates: at the poles the radial perturbation is about +3 (R/r)⁴ (GM/R²) J2, at the equator −1/2 of that.
    model = vh.load_icgem(egm96_gfc)
    longitudes, latitudes, radial = radial_acceleration_grid(model, 4, 400e3, step=45.0)
    j2 = -np.sqrt(5) * model.C[2, 0]
    pole = 3 * (model.reference_radius / (model.reference_radius + 400e3)) ** 4 * model.gm / model.reference_radius**2 * j2
    assert latitudes[0] == -90 and latitudes[-1] == 90
    np.testing.assert_allclose(radial[-1], pole / 1e-5, rtol=0.01)
    np.testing.assert_allclose(radial[len(latitudes) // 2], -pole / 2 / 1e-5, rtol=0.03)  # C22 and others: 2 %
