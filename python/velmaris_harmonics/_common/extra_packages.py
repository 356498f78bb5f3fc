"""The [grid] extra's packages (ducc0, xarray), imported by the rooms that need them when first used."""

from __future__ import annotations

import importlib
from types import ModuleType

EXTRA = "velmaris-harmonics-native[grid]"


def grid_package(name: str) -> ModuleType:
    """Import ``name`` (ducc0 or xarray), or raise ImportError naming the extra that installs it."""
    try:
        return importlib.import_module(name)
    except ImportError as error:
        raise ImportError(f"{name} is not installed; grids need it: pip install '{EXTRA}'") from error
