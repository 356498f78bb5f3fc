"""The package's warnings, and where they point: at the user's line, whichever entry was called."""

from __future__ import annotations

import sys
import types
import warnings

from .shown_as import shown_as

_PACKAGE = __name__.partition(".")[0]  # velmaris_harmonics, whichever room warns


@shown_as("velmaris_harmonics")
class VelmarisHarmonicsWarning(UserWarning):
    """Base class of every warning this package gives, as astropy's AstropyWarning is of astropy's.

    A UserWarning. Each warning points at the line of the caller's code that
    called into the package, whichever public function it was.

    See Also
    --------
    MissingCoefficientsWarning, NumericalRangeWarning, TimeVariationWarning,
    VelmarisHarmonicsDeprecationWarning

    Examples
    --------
    Silence them all, or make them errors, with one filter:

    >>> import warnings
    >>> import velmaris_harmonics as vh
    >>> with warnings.catch_warnings():
    ...     warnings.simplefilter("error", vh.VelmarisHarmonicsWarning)
    ...     issubclass(vh.NumericalRangeWarning, vh.VelmarisHarmonicsWarning)
    True
    """


@shown_as("velmaris_harmonics")
class NumericalRangeWarning(VelmarisHarmonicsWarning):
    """A model read beyond the degree up to which the field's results hold (NUMERICAL_DEGREE_LIMIT).

    Given by the loaders when the degree read exceeds 1900: above it, terms
    of high order lose precision or vanish at latitudes of 60 to 80 degrees.
    Pass ``max_degree=vh.NUMERICAL_DEGREE_LIMIT`` to stay within it.

    Examples
    --------
    >>> import velmaris_harmonics as vh
    >>> vh.NUMERICAL_DEGREE_LIMIT
    1900
    """


@shown_as("velmaris_harmonics")
class MissingCoefficientsWarning(VelmarisHarmonicsWarning):
    """A model read with ``missing_as_zero=True`` from a file that leaves records out.

    The message names the file, how many records are missing and the first
    of them; they are read as zeros.

    Examples
    --------
    >>> import velmaris_harmonics as vh
    >>> issubclass(vh.MissingCoefficientsWarning, UserWarning)
    True
    """


@shown_as("velmaris_harmonics")
class TimeVariationWarning(VelmarisHarmonicsWarning):
    """A model file's header gives a coefficient's rate (such as JGM3's ``J2-DOT``), which is not applied.

    The model read is the static field of the file's coefficient records;
    the message names the file and the header line, so the rate can be
    applied at the caller's epoch.

    Examples
    --------
    >>> import velmaris_harmonics as vh
    >>> issubclass(vh.TimeVariationWarning, vh.VelmarisHarmonicsWarning)
    True
    """


@shown_as("velmaris_harmonics")
class VelmarisHarmonicsDeprecationWarning(VelmarisHarmonicsWarning, DeprecationWarning):
    """A name kept one release after its replacement; the message names the replacement.

    A DeprecationWarning too, so Python's usual filters for deprecations
    apply to it.

    Examples
    --------
    >>> import velmaris_harmonics as vh
    >>> issubclass(vh.VelmarisHarmonicsDeprecationWarning, DeprecationWarning)
    True
    """


def warn(warning: Warning) -> None:
    """Issue ``warning`` at the first frame outside this package: the user's line."""
    warnings.warn(warning, stacklevel=_first_outside_package())


def _first_outside_package() -> int:
    # stacklevel 1 is warn() itself; each frame of the package moves the line one caller out.
    frame: types.FrameType | None = sys._getframe(1)
    level = 1
    while frame is not None and _in_package(frame.f_globals.get("__name__", "")):
        frame, level = frame.f_back, level + 1
    return level


def _in_package(module: str) -> bool:
    return module == _PACKAGE or module.startswith(_PACKAGE + ".")
