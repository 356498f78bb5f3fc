"""Fixtures that both Python suites use: the product module, asset_asrl and a
random stream per test. A suite's conftest imports them by name."""

import numpy as np
import pytest


@pytest.fixture(scope="session")
def native():
    import velmaris_harmonics_native

    return velmaris_harmonics_native


@pytest.fixture(scope="session")
def asset():
    import asset_asrl

    return asset_asrl


@pytest.fixture
def rng(request):
    # One stream per test, stable across runs and test selections (str hashes
    # are salted per process, so derive the seed from the bytes instead).
    return np.random.default_rng(list(request.node.nodeid.encode()))
