"""What a test module needs of its platform."""

import importlib
import importlib.util

import pytest


def require_asset():
    """Skip the calling module where asset_asrl is not installed at all.

    Only absence skips: an asset_asrl that is installed but fails to import
    raises here, so a broken platform fails its tests instead of skipping them.
    Call at module level, before importing anything that needs ASSET.
    """
    if importlib.util.find_spec("asset_asrl") is None:
        pytest.skip("asset_asrl is not installed; only the numpy_only tests run here",
                    allow_module_level=True)
    importlib.import_module("asset_asrl")
