"""The gravity model record that the loaders return."""

import dataclasses
import math
import types
from dataclasses import dataclass, field
from typing import Mapping

import numpy as np

from ._warnings import VelmarisHarmonicsDeprecationWarning, warn

_NORMALISATIONS = ("fully_normalised", "unnormalised")
_FORMAT_WORDS = {"fully_normalized": "fully_normalised", "unnormalized": "unnormalised"}


@dataclass(frozen=True, eq=False)
class GravityModel:
    """One spherical-harmonic gravity model, in SI units, read-only.

    A model pickles (for process pools and clusters: ship the model, build
    its ASSET functions in the worker) and compares equal, value by value, to
    its copies.

    Attributes:
        name: the model's name (ICGEM ``modelname``; for SHADR the file's stem
            unless the caller names it).
        gm: gravitational parameter GM of the model, m³/s².
        reference_radius: the model's reference radius R, m. The coefficients
            are scaled with this radius, which is not the body's mean radius.
        max_degree: highest degree N held (the file's, or the loader's cap).
        max_order: highest order held, at most ``max_degree``.
        C, S: fully normalised (geodetic, 4π, no Condon–Shortley phase)
            coefficients as float64 (N + 1) × (N + 1) arrays, element [n, m];
            square and larger than the degree, as the extension requires; the
            upper triangle is zero. Degrees 0 and 1 hold what the file gave
            and are never used by the field. Whatever the file's normalisation,
            these are fully normalised. The arrays are read-only.
        file_normalisation: what the file held, "fully_normalised" or
            "unnormalised" (then converted).
        tide_system: the file's tide system ("zero_tide", "tide_free",
            "mean_tide" or "unknown"); no conversion is made. A text that is
            none of these gives "unknown" and is kept in
            ``details["tide_system"]``.
        error_kind: the kind of the file's standard deviations ("no",
            "calibrated", "formal", "calibrated_and_formal", or "unspecified"
            for SHADR); the standard deviations themselves are not kept.
        source: the path the model was read from.
        details: further header values of the format (for SHADR the GM
            uncertainty in m³/s² and the reference longitude and latitude in
            degrees; for ICGEM an unrecognised tide system's text).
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
        normalisation = _FORMAT_WORDS.get(self.file_normalisation, self.file_normalisation)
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
        return {word: format_word for format_word, word in _FORMAT_WORDS.items()}[self.file_normalisation]

    def __eq__(self, other: object) -> bool:
        if type(other) is not type(self):
            return NotImplemented
        return all(np.array_equal(mine, theirs) if isinstance(mine, np.ndarray) else mine == theirs
                   for mine, theirs in zip(_values(self), _values(other)))

    __hash__ = None  # the arrays are not hashable

    def __reduce__(self):
        # Rebuilt through the constructor: the checks run again, the arrays come back
        # read-only and ``details`` a read-only view (a view itself does not pickle).
        return type(self), tuple(dict(value) if isinstance(value, types.MappingProxyType) else value
                                 for value in _values(self))


def _values(model: GravityModel) -> list:
    return [getattr(model, f.name) for f in dataclasses.fields(model)]
