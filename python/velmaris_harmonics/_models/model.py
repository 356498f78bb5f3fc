"""The gravity model record that the loaders return."""

import dataclasses
import functools
import math
import types
from dataclasses import dataclass, field
from typing import Mapping

import numpy as np

from .._common.shown_as import shown_as
from .._common.warnings import VelmarisHarmonicsDeprecationWarning, warn
from .normalisation import ICGEM_NORM_WORDS

_NORMALISATIONS = ("fully_normalised", "unnormalised")


@shown_as("velmaris_harmonics")
@dataclass(frozen=True, eq=False)
class GravityModel:
    """One spherical-harmonic gravity model, in SI units, read-only.

    The loaders return one; a program may also make one from its own
    coefficients. A model pickles (for process pools and clusters: ship the
    model, build its ASSET functions in the worker) and compares equal, value
    by value, to its copies.

    Parameters
    ----------
    name : str
        The model's name (ICGEM ``modelname``; for SHADR the file's stem
        unless the caller names it).
    gm : float
        Gravitational parameter GM of the model, m³/s²; finite and positive.
    reference_radius : float
        The model's reference radius R, m; finite and positive. The
        coefficients are scaled with this radius, which is not the body's
        mean radius.
    max_degree : int
        Highest degree N held (the file's, or the loader's cap), at least 2.
    max_order : int
        Highest order held, 0 to ``max_degree``.
    C, S : array_like, shape (N + 1, N + 1)
        Fully normalised (geodetic, 4π, no Condon–Shortley phase)
        coefficients, element [n, m]; finite; the upper triangle is zero.
        Degrees 0 and 1 are never used by the field. Kept as read-only
        float64 copies.
    file_normalisation : {"fully_normalised", "unnormalised"}, optional
        What the file held (an unnormalised file is converted on reading);
        the ICGEM words "fully_normalized" and "unnormalized" are accepted.
    tide_system : str, optional
        The file's tide system ("zero_tide", "tide_free", "mean_tide" or
        "unknown"); no conversion is made.
    error_kind : str, optional
        The kind of the file's standard deviations ("no", "calibrated",
        "formal", "calibrated_and_formal", or "unspecified" for SHADR); the
        standard deviations themselves are not kept.
    source : str, optional
        The path the model was read from.
    details : mapping, optional
        Further header values of the format (for SHADR the GM uncertainty in
        m³/s² and the reference longitude and latitude in degrees; for ICGEM
        an unrecognised tide system's text); kept as a read-only mapping.

    Raises
    ------
    ValueError
        For a GM or radius that is not finite and positive, degrees out of
        range, arrays of the wrong shape or with non-finite values, or an
        unknown ``file_normalisation``.

    Notes
    -----
    Frame: the coefficients are those of the body-fixed frame the model was
    made in; the functions built from the model take positions in it (or,
    for inertial_acceleration, turn inertial positions into it).

    Examples
    --------
    >>> import numpy as np
    >>> import velmaris_harmonics as vh
    >>> C = np.zeros((3, 3))
    >>> C[2, 0] = -4.84165371736e-4                    # fully normalised, J2 only
    >>> model = vh.GravityModel("J2 only", 3.986004415e14, 6378136.3, 2, 2, C, np.zeros((3, 3)))
    >>> model.max_degree, model.C.flags.writeable
    (2, False)
    >>> import pickle
    >>> pickle.loads(pickle.dumps(model)) == model
    True
    """

    name: str
    gm: float
    reference_radius: float
    max_degree: int
    max_order: int
    C: np.ndarray = field(repr=False)
    S: np.ndarray = field(repr=False)
    file_normalisation: str = "fully_normalised"
    tide_system: str = "unknown"
    error_kind: str = "no"
    source: str = ""
    details: Mapping[str, float | str] = field(default_factory=dict)

    def __post_init__(self) -> None:
        if not (math.isfinite(self.gm) and self.gm > 0):
            raise ValueError(f"GM must be finite and positive, not {self.gm!r}")
        if not (math.isfinite(self.reference_radius) and self.reference_radius > 0):
            raise ValueError(f"the reference radius must be finite and positive, not {self.reference_radius!r}")
        if not 0 <= self.max_order <= self.max_degree or self.max_degree < 2:
            raise ValueError(f"need 2 <= max_degree and 0 <= max_order <= max_degree, "
                             f"not {self.max_degree} and {self.max_order}")
        shape = (self.max_degree + 1, self.max_degree + 1)
        for label in ("C", "S"):
            array = np.array(getattr(self, label), dtype=np.float64)  # a copy the caller cannot reach
            if array.shape != shape:
                raise ValueError(f"{label} must have shape {shape}, not {array.shape}")
            if not np.isfinite(array).all():
                raise ValueError(f"{label} holds a non-finite value")
            array.flags.writeable = False
            object.__setattr__(self, label, array)
        object.__setattr__(self, "details", types.MappingProxyType(dict(self.details)))
        # The ICGEM format's own words, which models pickled by earlier releases hold.
        normalisation = ICGEM_NORM_WORDS.get(self.file_normalisation, self.file_normalisation)
        if normalisation not in _NORMALISATIONS:
            raise ValueError(f"file_normalisation must be one of {', '.join(_NORMALISATIONS)}, "
                             f"not {self.file_normalisation!r}")
        object.__setattr__(self, "file_normalisation", normalisation)

    @property
    def file_normalization(self) -> str:
        """Deprecated spelling of ``file_normalisation``, with the ICGEM format's words; goes in the next release."""
        warn(VelmarisHarmonicsDeprecationWarning(
            "GravityModel.file_normalization is deprecated: use file_normalisation, whose values are "
            "'fully_normalised' and 'unnormalised'"))
        return {word: format_word for format_word, word in ICGEM_NORM_WORDS.items()}[self.file_normalisation]

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        return all(np.array_equal(mine, theirs) if isinstance(mine, np.ndarray) else mine == theirs
                   for mine, theirs in zip(_values(self), _values(other)))

    __hash__ = None  # type: ignore[assignment]  # the arrays are not hashable

    def __reduce__(self):
        # Rebuilt through the constructor: the checks run again, the arrays come back
        # read-only and ``details`` a read-only view (a view itself does not pickle).
        return type(self), tuple(dict(value) if isinstance(value, types.MappingProxyType) else value
                                 for value in _values(self))


def _accepting_the_old_keyword(init):
    """The constructor, also taking the deprecated keyword ``file_normalization`` for one release."""
    @functools.wraps(init)
    def accepting(self, *args, file_normalization=None, **kwargs):
        if file_normalization is not None:
            if "file_normalisation" in kwargs:
                raise TypeError("GravityModel() takes file_normalisation or its deprecated spelling "
                                "file_normalization, not both")
            warn(VelmarisHarmonicsDeprecationWarning(
                "GravityModel(file_normalization=...) is deprecated: use file_normalisation"))
            kwargs["file_normalisation"] = file_normalization
        init(self, *args, **kwargs)
    return accepting


GravityModel.__init__ = _accepting_the_old_keyword(GravityModel.__init__)  # type: ignore[method-assign]


def _values(model: GravityModel) -> list:
    return [getattr(model, f.name) for f in dataclasses.fields(model)]
