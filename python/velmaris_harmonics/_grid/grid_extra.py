"""The [grid] extra's packages, imported when a grid first needs them."""

from __future__ import annotations

import importlib
from types import ModuleType
from typing import TYPE_CHECKING

EXTRA = "velmaris-harmonics-native[grid]"


def grid_package(name: str) -> ModuleType:
    """Import ``name`` (ducc0 or xarray), or raise ImportError naming the extra that installs it."""
    try:
        return importlib.import_module(name)
    except ImportError as error:
        raise ImportError(f"{name} is not installed; grids need it: pip install '{EXTRA}'") from error


class _ImportedOnFirstUse:
    """A module's stand-in that imports it when an attribute is first read, so annotations resolve."""

    def __init__(self, name: str) -> None:
        self._name = name

    def __getattr__(self, attribute: str):
        return getattr(grid_package(self._name), attribute)


if TYPE_CHECKING:  # type checkers see the module itself
    import xarray
else:
    xarray = _ImportedOnFirstUse("xarray")
