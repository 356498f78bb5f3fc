"""The package's warnings, and where they point: at the user's line, whichever entry was called."""

from __future__ import annotations

import sys
import warnings

_PACKAGE = __name__.rpartition(".")[0]


class VelmarisHarmonicsWarning(UserWarning):
    """Base class of every warning this package gives.

    Filter it to act on all of them at once, for example
    ``warnings.simplefilter("error", VelmarisHarmonicsWarning)``.
    """


class NumericalRangeWarning(VelmarisHarmonicsWarning):
    """A model asked for beyond the degree up to which the field's results hold."""


class MissingCoefficientsWarning(VelmarisHarmonicsWarning):
    """A model read with ``missing_as_zero=True`` from a file that leaves records out."""


class TimeVariationWarning(VelmarisHarmonicsWarning):
    """A model file's header gives a time variation (such as ``J2-DOT``) that the static model does not apply."""


class VelmarisHarmonicsDeprecationWarning(VelmarisHarmonicsWarning, DeprecationWarning):
    """A name or argument that goes in a later release; the message says what replaces it."""


def warn(warning: Warning) -> None:
    """Issue ``warning`` at the first frame outside this package: the user's line."""
    warnings.warn(warning, stacklevel=_first_outside_package())


def _first_outside_package() -> int:
    # stacklevel 1 is warn() itself; each frame of the package moves the line one caller out.
    frame, level = sys._getframe(1), 1
    while frame is not None and _in_package(frame.f_globals.get("__name__", "")):
        frame, level = frame.f_back, level + 1
    return level


def _in_package(module: str) -> bool:
    return module == _PACKAGE or module.startswith(_PACKAGE + ".")
