"""The product beside the real asset_asrl 0.5.1 wheel from PyPI."""

import numpy as np
import pytest

from helpers.fields import random_field


@pytest.fixture(scope="session")
def field():
    """Random coefficients of degree and order 6 in 8 x 8 matrices, whose
    extra entries the sum never reads."""
    return random_field(np.random.default_rng(20261212), 6, 6, size=8)
