"""ASSET and the extension, imported when a function first needs them.

The loaders and GravityModel need NumPy alone; a function that builds an ASSET
object reaches ASSET through these names, so that the package imports, and
reads files, where ``asset_asrl`` is not installed:

    from .asset_imports import native, vf

    def some_function(model):
        position = vf.Arguments(3)       # imports asset_asrl.VectorFunctions here
        field = native.acceleration_function(model.C, model.S, 4, 4)

Without ``asset_asrl`` 0.5.1 the first use raises ImportError saying so.
"""

from __future__ import annotations

import importlib
from types import ModuleType
from typing import TYPE_CHECKING

ASSET_VERSION = "0.5.1"


class _ImportedOnFirstUse:
    """A module's stand-in that imports the module when an attribute is first read."""

    def __init__(self, module_name: str) -> None:
        self._module_name = module_name

    def __getattr__(self, name: str):
        return getattr(_imported(self._module_name), name)

    def __repr__(self) -> str:
        return f"<{self._module_name}, imported on first use>"


def _imported(module_name: str) -> ModuleType:
    try:
        return importlib.import_module(module_name)
    except ImportError as error:
        cause = f" ({error.__cause__})" if error.__cause__ else ""  # the extension's reason, if it gave one
        raise ImportError(
            f"the ASSET functions of velmaris_harmonics need asset_asrl {ASSET_VERSION} "
            f"(pip install asset_asrl=={ASSET_VERSION}); importing {module_name} failed: {error}{cause}. "
            f"Reading model files needs only NumPy.", name="asset_asrl") from error


if TYPE_CHECKING:  # type checkers see the modules themselves
    import asset_asrl.VectorFunctions as vf
    import velmaris_harmonics_native as native
else:
    vf = _ImportedOnFirstUse("asset_asrl.VectorFunctions")
    native = _ImportedOnFirstUse("velmaris_harmonics_native")  # imports asset_asrl itself
