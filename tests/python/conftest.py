import importlib.util
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]

# Helpers shared with the real-platform suite live beside this directory.
sys.path.insert(0, str(REPO / "tests" / "python_common"))

from shared_fixtures import asset, native, rng  # noqa: E402,F401  (fixtures)


@pytest.fixture(scope="session")
def function_class_name(asset):
    cls = asset.VectorFunction
    return f"{cls.__module__}.{cls.__qualname__}"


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
