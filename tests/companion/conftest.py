"""The companion package velmaris_harmonics: model files, units, rotations, the map, Dask."""

import shutil

import pytest

from helpers import egm96
import velmaris_harmonics as vh
from helpers.lunar_field import LUNAR_COEFFICIENTS
from helpers.model_texts import shadr_text


@pytest.fixture
def egm96_gfc(tmp_path):
    """The package's EGM96 file (the published values to degree 4), copied for the test."""
    path = tmp_path / egm96.FILE.name
    shutil.copyfile(egm96.FILE, path)
    return path


@pytest.fixture
def egm96_model(egm96_gfc):
    """EGM96 to degree 4, loaded from its file."""
    return vh.load_icgem(egm96_gfc)


@pytest.fixture
def lunar_shadr(tmp_path):
    """A degree-3 lunar-like field as a SHADR table."""
    path = tmp_path / "lunar_field_sha.tab"
    path.write_text(shadr_text(LUNAR_COEFFICIENTS, degree=3, order=3), newline="")
    return path


@pytest.fixture
def epoch(tmp_path):
    """2026 Dec 12 00:00 UTC in ephemeris seconds, with NAIF's Earth kernels and
    the IAU Moon loaded for the test and cleared after it."""
    import spiceypy  # installed beside asset_asrl only
    from helpers.spice_kernels import load_earth_kernels, load_moon_kernel

    load_earth_kernels()
    load_moon_kernel(tmp_path)
    yield spiceypy.str2et("2026 DEC 12 00:00:00 UTC")
    spiceypy.kclear()


@pytest.fixture(scope="session")
def small_fitted_field():
    """A degree-12 Kaula-rule Earth, ``kaula_model(12)``, fitted from 300 to 500 km to 1e-9, built once per run.

    Shared: a test that saves it (which moves its backing file) saves a copy,
    ``pickle.loads(pickle.dumps(field))``, instead. The model is not kept
    (tests check that nothing holds a GravityModel): ``kaula_model(12)``
    makes it again, the same to the bit.
    """
    pytest.importorskip("ducc0")
    from helpers.kaula_field import kaula_model

    model = kaula_model(12)
    R = model.reference_radius
    return vh.fit_field(model, R + 300e3, R + 500e3, tolerance=1e-9, progress=False)
