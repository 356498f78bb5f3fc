"""The product beside the asset_asrl stand-in (standin/)."""

import importlib.util
from pathlib import Path

import pytest

from helpers.fields import zonal_j2

REPO = Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def function_class_name(asset):
    cls = asset.VectorFunction
    return f"{cls.__module__}.{cls.__qualname__}"


@pytest.fixture
def j2(native):
    """The zonal field C(2,0) = 1 as ASSET's vector function, new for each test."""
    return native.acceleration_function(*zonal_j2())


@pytest.fixture(scope="session")
def installed_extension():
    """Path of the installed extension file, found without importing it."""
    spec = importlib.util.find_spec("velmaris_harmonics_native")
    assert spec is not None and spec.origin, "velmaris_harmonics_native is not installed"
    return Path(spec.origin)


@pytest.fixture(scope="session")
def variant_site():
    """asset_asrl built with a binding layer that keeps another registry."""
    site = REPO / "build-python" / "standin-variant-site"
    assert (site / "asset_asrl").is_dir(), (
        f"{site} is missing: run scripts/build-python-packages.sh first")
    return site
