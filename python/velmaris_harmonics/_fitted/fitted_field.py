"""A field fitted to a gravity model inside a shell, backed by its fitted-field file."""

from __future__ import annotations

import os
import shutil
import tempfile
import weakref
from pathlib import Path

from .._common.asset_imports import native, vf
from .._common.errors import FittedFieldFileError
from .._common.shown_as import shown_as
from .._models.model import GravityModel
from .field_file import FieldFile, read_field_file
from .field_file_writing import copy_field_file
from .fitted_file_check import check_fitted_file

TEMPORARY_NAME = "field.vhfield"


@shown_as("velmaris_harmonics")
class FittedField:
    """A gravity model's field fitted inside a shell, for fast evaluation at high degree.

    Made by ``fit_field`` or ``load_fitted_field``; every function that
    takes a GravityModel takes one (``nondimensional_acceleration``,
    ``perturbing_acceleration``, ``inertial_acceleration``, the map,
    ``velmaris_harmonics.dask.map_cases``), with ``degree`` and ``order``
    None or the fit's. Inside the shell r_min ≤ |x| ≤ r_max the function is
    the exact degree-2 field plus Chebyshev polynomials fitted to the rest;
    outside it, the exact series. Positions are body-fixed, in the axes of the
    model's coefficients.

    Always backed by one fitted-field file, memory-mapped: a fresh fit's is a
    private temporary file, removed when the field is collected; ``save``
    copies it where it is kept, and from then on the field is backed by the
    saved file. Processes on one host that map the same file share one copy
    of its coefficients.

    Pickles (for Dask, process pools): a saved or loaded field by path, a
    fresh fit by value. A saved field's pickle holds its absolute path and
    its header's SHA-256, a few hundred bytes, whatever the field's size: the
    coefficients never pass through a scheduler, and workers on one host map
    the same pages; they must see the file at the same path, unchanged
    (FittedFieldFileError otherwise). A fresh fit has no file anyone else can
    see, so its pickle holds the file's bytes, which the receiver writes to a
    temporary file of its own, checks and maps; save a large field first to
    send it by path.

    Parameters
    ----------
    field_file : FieldFile
        The fitted-field file, read (``read_field_file``); checked to hold a
        whole fit (FittedFieldFileError otherwise).
    temporary : bool, optional
        Whether the file is the field's own temporary file, in a folder of its
        own that is removed with the field (default False).

    Examples
    --------
    >>> from importlib.resources import files
    >>> import velmaris_harmonics as vh
    >>> model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    >>> R = model.reference_radius
    >>> field = vh.fit_field(model, R + 400e3, R + 600e3, tolerance=1e-9)
    >>> field.degree, field.order, field.name
    (4, 4, 'EGM96')
    >>> field.max_error <= 1e-9 and field.max_jacobian_error <= 1e-5
    True
    >>> import numpy as np
    >>> x = np.array([0.0, R + 500e3, 0.0])                    # body-fixed m, inside the shell
    >>> error = vh.perturbing_acceleration(field).compute(x) - vh.perturbing_acceleration(model).compute(x)
    >>> bool(np.linalg.norm(error) <= 1e-9 * model.gm / (R + 500e3) ** 2)
    True
    """

    def __init__(self, field_file: FieldFile, *, temporary: bool = False) -> None:
        check_fitted_file(field_file)
        self._file = field_file
        self._remove = (weakref.finalize(self, shutil.rmtree, os.path.dirname(field_file.path), True)
                        if temporary else None)

    @property
    def path(self) -> str:
        """The fitted-field file behind the field."""
        return self._file.path

    @property
    def name(self) -> str:
        """The name of the model the field was fitted to."""
        return self._file.header["model"]["name"]

    @property
    def gm(self) -> float:
        """The model's GM, m³/s²."""
        return float(self._file.header["GM"])

    @property
    def reference_radius(self) -> float:
        """The model's reference radius, m."""
        return float(self._file.header["R"])

    @property
    def degree(self) -> int:
        """The degree of the fitted truncation."""
        return int(self._file.header["degree"])

    @property
    def order(self) -> int:
        """The order of the fitted truncation."""
        return int(self._file.header["order"])

    @property
    def r_min(self) -> float:
        """The shell's inner radius, m."""
        return float(self._file.header["r_min"])

    @property
    def r_max(self) -> float:
        """The shell's outer radius, m."""
        return float(self._file.header["r_max"])

    @property
    def tolerance(self) -> float:
        """The tolerance the field was fitted to, relative to GM/r²."""
        return float(self._file.header["tolerance"])

    @property
    def max_error(self) -> float:
        """The largest acceleration error found at the build's check points, relative to GM/r²."""
        return float(self._file.header["max_error"]["value"])

    @property
    def max_jacobian_error(self) -> float:
        """The largest Jacobian-entry error found at the build's check points, relative to GM/r³."""
        return float(self._file.header["max_error"]["jacobian"])

    @property
    def nbytes(self) -> int:
        """Bytes of the arrays the field holds, memory-mapped from its file."""
        return sum(array.nbytes for array in self._file.arrays.values())

    def native_function(self) -> vf.VectorFunction:
        """The extension's nondimensional function of the field.

        Returns
        -------
        asset_asrl.VectorFunctions.VectorFunction
            3 inputs, the body-fixed position in reference radii; 3 outputs,
            the perturbing acceleration in GM / R², as
            ``nondimensional_acceleration`` gives it. The extension maps the
            file itself and keeps the map as long as any copy of the function
            lives, also after the field is collected.
        """
        header, arrays = self._file.header, self._file.arrays
        return native.fitted_acceleration_function(
            self._file.path, self._file.offsets["coefficients"], header["p"], len(arrays["coefficients"]),
            arrays["layer_s"], arrays["layer_cells"], arrays["layer_first_cell"], header["n_exact"],
            arrays["C"], arrays["S"], self.degree, self.order)

    def source_model(self) -> GravityModel:
        """The model the field was fitted to, truncated to the fit's degree and order, as the file holds it.

        Returns
        -------
        GravityModel
            The model's name, GM and reference radius, and its C and S up to
            the fit's degree (orders above the fit's are zero): the exact
            field the fit stands for, e.g. to compare with it.
        """
        arrays = self._file.arrays
        return GravityModel(self.name, self.gm, self.reference_radius, self.degree, self.order, arrays["C"],
                            arrays["S"], source=self.path)

    def save(self, path: str | os.PathLike[str]) -> None:
        """Write the field's file to ``path``, whole or not at all; the field is then backed by it.

        Parameters
        ----------
        path : str or os.PathLike
            The file to write (replaced if it exists); its folder must exist.
            ``load_fitted_field`` reads it back.

        Raises
        ------
        OSError
            For a folder that does not exist or cannot be written.
        """
        path = os.path.abspath(os.fspath(path))
        if path != self._file.path:
            copy_field_file(self._file.path, path)
        saved = read_field_file(path, verify=False)
        if saved.header_sha256 != self._file.header_sha256:
            raise FittedFieldFileError(path, "the saved file's header differs from the field's")
        self._file = saved
        if self._remove is not None:
            self._remove()  # the temporary copy; functions made from it keep their own map
            self._remove = None

    def __reduce__(self):
        if self._remove is None:
            return FittedField, (self._file,)  # a FieldFile pickles by path and header checksum
        return _from_bytes, (Path(self._file.path).read_bytes(),)

    def __dask_tokenize__(self):
        return "velmaris_harmonics.FittedField", self._file.path, self._file.header_sha256

    def __repr__(self) -> str:
        return (f"FittedField({self.name!r}, degree={self.degree}, order={self.order}, "
                f"r_min={self.r_min!r}, r_max={self.r_max!r}, tolerance={self.tolerance:g}, path={self.path!r})")


def temporary_field(write, *, verify: bool = False) -> FittedField:
    """A field backed by a new temporary file, which ``write(path)`` writes; ``verify`` checks its arrays'
    checksums once."""
    folder = tempfile.mkdtemp(prefix="velmaris-fitted-")
    try:
        path = os.path.join(folder, TEMPORARY_NAME)
        write(path)
        return FittedField(read_field_file(path, verify=verify), temporary=True)
    except BaseException:
        shutil.rmtree(folder, ignore_errors=True)
        raise


def _from_bytes(data: bytes) -> FittedField:
    """A pickled fresh fit, re-written to a temporary file of this process and checked."""
    def write(path):
        with open(path, "wb") as file:
            file.write(data)
    return temporary_field(write, verify=True)  # the bytes travelled: their checksums are checked once
