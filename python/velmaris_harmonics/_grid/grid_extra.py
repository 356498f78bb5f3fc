"""The [grid] extra's packages, imported when a grid first needs them."""

from __future__ import annotations

from typing import TYPE_CHECKING

from .._common.extra_packages import EXTRA, grid_package  # noqa: F401  (the grid's names for them)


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
