"""Points of a fitted field's shell, and whether the extension can evaluate a fitted field."""

import numpy as np
import pytest


def shell_points(field, count, seed, *, bottom=None, top=None):
    """``count`` random body-fixed points (m), uniform in direction and radius, between ``bottom`` and ``top``
    (default: the field's shell)."""
    rng = np.random.default_rng(seed)
    d = rng.standard_normal((count, 3))
    r = rng.uniform(field.r_min if bottom is None else bottom, field.r_max if top is None else top, count)
    return d / np.linalg.norm(d, axis=1)[:, None] * r[:, None]


def require_fitted_function():
    """Skip the calling module where the extension has no fitted_acceleration_function."""
    import velmaris_harmonics_native as native

    if not hasattr(native, "fitted_acceleration_function"):
        pytest.skip("this build of the extension has no fitted_acceleration_function", allow_module_level=True)
