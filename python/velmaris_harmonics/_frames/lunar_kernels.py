"""DE421's lunar principal-axis frame as SPICE kernels, written without the network."""

from __future__ import annotations

import os
from pathlib import Path

import numpy as np

from .._common.shown_as import shown_as

MOON_PA_DE421 = "MOON_PA_DE421"
# NAIF's frame code of MOON_PA_DE421 (its frames kernel moon_080317.tf), so that
# kernels written here and NAIF's own name the frame alike.
MOON_PA_DE421_CODE = 31006
_J2000_JD = 2451545.0
_DAY = 86400.0
_FRAMES_KERNEL = rf"""KPL/FK

DE421's lunar principal-axis frame, whose orientation the binary PCK
moon_pa_de421.bpc gives (written by velmaris_harmonics from the de421 package).

\begindata
FRAME_{MOON_PA_DE421}        = {MOON_PA_DE421_CODE}
FRAME_{MOON_PA_DE421_CODE}_NAME     = '{MOON_PA_DE421}'
FRAME_{MOON_PA_DE421_CODE}_CLASS    = 2
FRAME_{MOON_PA_DE421_CODE}_CLASS_ID = {MOON_PA_DE421_CODE}
FRAME_{MOON_PA_DE421_CODE}_CENTER   = 301
\begintext
"""


@shown_as("velmaris_harmonics")
def write_moon_pa_de421_kernels(folder: str | os.PathLike[str]) -> tuple[Path, Path]:
    """Write DE421's lunar principal-axis frame as a binary PCK and a frames kernel.

    The lunar fields of GRAIL's primary mission (GL0660B, GRGM660PRIM) are
    given in DE421's principal-axis frame, ``MOON_PA_DE421``. NAIF ships it as
    ``moon_pa_de421_1900-2050.bpc`` with the frames kernel ``moon_080317.tf``;
    this function writes the same frame from the ``de421`` package
    (``pip install de421==2008.1``), which carries DE421's lunar libration
    angles as Chebyshev series: no download.

    Parameters
    ----------
    folder : str or os.PathLike
        Existing folder to write ``moon_pa_de421.bpc`` and
        ``moon_pa_de421.tf`` into.

    Returns
    -------
    tuple of pathlib.Path
        The binary PCK and the frames kernel, to load with
        ``spiceypy.furnsh`` (both, with a leap-seconds kernel for UTC).

    Raises
    ------
    ImportError
        If the ``de421`` package or spiceypy is not installed.

    Notes
    -----
    Each record of DE421's librations holds Chebyshev coefficients of the
    Euler angles (φ, θ, ψ) of the Moon's principal axes from the ICRF over
    eight days of TDB; R = Rz(ψ) · Rx(θ) · Rz(φ). A type-2 segment of a
    binary PCK holds the same series, so the records are copied, not
    refitted. They cover the de421 package's span, JD 2414992.5 to
    2524624.5 (1899 DEC 04 to 2200 FEB 02, TDB).

    Examples
    --------
    >>> import tempfile
    >>> import spiceypy
    >>> import velmaris_harmonics as vh
    >>> pck, frames = vh.write_moon_pa_de421_kernels(tempfile.mkdtemp())
    >>> spiceypy.furnsh([str(pck), str(frames)])
    >>> moon = vh.SpiceRotation("MOON_PA_DE421", "J2000", 8.5e8, 8.5e8 + 86400.0)
    """
    try:
        import de421
    except ImportError as error:
        raise ImportError("write_moon_pa_de421_kernels needs the de421 package "
                          "(pip install de421==2008.1)", name="de421") from error
    import spiceypy

    data = Path(de421.__file__).parent
    librations = np.load(data / "jpl-librations.npy")  # (records, φ θ ψ, coefficients)
    constants = {name.decode(): value for name, value in np.load(data / "constants.npy")}
    first_jd, last_jd = constants["jalpha"], constants["jomega"]
    record_days = (last_jd - first_jd) / len(librations)
    first, last = (first_jd - _J2000_JD) * _DAY, (last_jd - _J2000_JD) * _DAY

    folder = Path(folder)
    pck, frames = folder / "moon_pa_de421.bpc", folder / "moon_pa_de421.tf"
    pck.unlink(missing_ok=True)  # SPICE refuses to write over a file
    handle = spiceypy.pckopn(str(pck), "DE421 lunar principal axes", 0)
    try:
        spiceypy.pckw02(handle, MOON_PA_DE421_CODE, "J2000", first, last, MOON_PA_DE421, record_days * _DAY,
                        len(librations), librations.shape[2] - 1, librations.ravel(), first)
    finally:
        spiceypy.pckcls(handle)
    frames.write_text(_FRAMES_KERNEL)
    return pck, frames


def unknown_lunar_frame_hint(frame: str) -> str:
    """What to load when SPICE does not know a lunar principal-axis frame; empty for other frames."""
    if not frame.upper().startswith("MOON_PA"):
        return ""
    return (f" -- SPICE knows {frame} only from a frames kernel with its binary PCK: NAIF's "
            "moon_080317.tf with moon_pa_de421_1900-2050.bpc (MOON_PA_DE421), or moon_de440_220930.tf "
            "with moon_pa_de440_200625.bpc (MOON_PA_DE440), loaded with spiceypy.furnsh; "
            "without the network, velmaris_harmonics.write_moon_pa_de421_kernels(folder) writes "
            "MOON_PA_DE421's pair from the de421 package")
