"""Fixtures of every Python test tree, and the platform marker of each tree.

pytest puts tests/ on sys.path (pyproject.toml), so that the trees import
their shared helpers as the package ``helpers``. Each tree's own conftest
holds the fixtures of that tree alone.
"""

from pathlib import Path

import numpy as np
import pytest

TESTS = Path(__file__).resolve().parent

# The asset_asrl that each tree's tests need. A test of the companion tree
# marked numpy_only needs NumPy alone, and keeps that marker only.
PLATFORM_OF_TREE = {
    "python": "standin", "real_platform": "real_platform", "companion": "real_platform", "docs": "real_platform",
}


def pytest_collection_modifyitems(items):
    for item in items:
        tree = item.path.relative_to(TESTS).parts[0] if item.path.is_relative_to(TESTS) else None
        if tree in PLATFORM_OF_TREE and not item.get_closest_marker("numpy_only"):
            item.add_marker(PLATFORM_OF_TREE[tree])


@pytest.fixture(scope="session")
def native():
    import velmaris_harmonics_native

    return velmaris_harmonics_native


@pytest.fixture(scope="session")
def asset():
    import asset_asrl

    return asset_asrl


@pytest.fixture
def function(native, field):
    """The ``field`` of the test's tree or module as ASSET's vector function,
    new for each test."""
    return native.acceleration_function(*field)


@pytest.fixture
def rng(request):
    # One stream per test, stable across runs and test selections (str hashes
    # are salted per process, so derive the seed from the bytes instead).
    return np.random.default_rng(list(request.node.nodeid.encode()))
