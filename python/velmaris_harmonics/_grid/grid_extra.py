"""xarray, imported when a grid first reads it, so that FieldGrid's annotations resolve without it."""

from __future__ import annotations

from typing import TYPE_CHECKING

from .._common.extra_packages import grid_package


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
