"""The product beside the real asset_asrl 0.5.1 wheel from PyPI."""

import sys
from pathlib import Path

import numpy as np
import pytest

HERE = Path(__file__).resolve().parent

# Helpers shared with the stand-in suite, then this directory's own.
sys.path.insert(0, str(HERE.parents[0] / "python_common"))
sys.path.insert(0, str(HERE))

from fields import random_field  # noqa: E402
from shared_fixtures import asset, native, rng  # noqa: E402,F401  (fixtures)


@pytest.fixture(scope="session")
def field():
    """Random coefficients of degree and order 6 in 8 x 8 matrices, whose
    extra entries the sum never reads."""
    return random_field(np.random.default_rng(20261212), 6, 6, size=8)


@pytest.fixture
def function(native, field):
    """The field as ASSET's vector function, new for each test."""
    return native.acceleration_function(*field)
