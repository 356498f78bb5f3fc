"""Reader of PDS SHADR tables (Spherical Harmonics ASCII Data Record), the format of planetary fields."""

from __future__ import annotations

import functools
import os
from pathlib import Path

from .._common.errors import ModelFileError
from .._common.shown_as import shown_as
from .file_lines import BYTE_ORDER_MARK
from .file_numbers import BadNumber, parse_count, parse_real
from .model import GravityModel
from .model_reader import FileLayout, RecordError, read_model

_HEADER_FIELDS = ("reference radius (km)", "GM (km³/s²)", "GM uncertainty (km³/s²)", "degree",
                  "order", "normalisation state", "reference longitude (deg)",
                  "reference latitude (deg)")
_RECORD_FIELDS = ("degree", "order", "C", "S", "sigma C", "sigma S")
_NORMALISATION = {0: "unnormalised", 1: "fully_normalised"}


@shown_as("velmaris_harmonics")
def load_shadr(path: str | os.PathLike[str], max_degree: int | None = None,
               name: str | None = None, *, missing_as_zero: bool = False) -> GravityModel:
    r"""Read a gravity field from a PDS SHADR table (.tab), plain or gzip-compressed.

    Parameters
    ----------
    path : str or os.PathLike
        The table. Its first line is the header record, comma-separated:
        reference radius (km), GM (km³/s²), GM uncertainty (km³/s²), degree,
        order, normalisation state (1 fully normalised, 0 unnormalised),
        reference longitude and latitude (degrees); a UTF-8 byte-order mark
        may precede it. Each further line is one coefficient record: degree
        n, order m, C, S, σC, σS. A gzip-compressed table is told by its
        contents and read as if plain, with the line numbers of the
        uncompressed text.
    max_degree : int, optional
        The highest degree to read, 2 to the header's degree; None reads and
        checks the whole table. Only that triangle is allocated, and with a
        cap reading stops once all of its coefficients (degrees 2 up) are in.
    name : str, optional
        The model's name; by default the file's stem (without ``.gz``).
    missing_as_zero : bool, optional
        Read missing records of degrees 2 up as zeros, with a
        MissingCoefficientsWarning that says how many; by default such a
        table is refused, since one cut short at a line end looks the same.

    Returns
    -------
    GravityModel
        SI units: GM converted to m³/s², the reference radius (the model's,
        not the body's mean radius) to m; C and S fully normalised.
        ``details`` holds the GM uncertainty (m³/s²) and the reference
        longitude and latitude (degrees).

    Raises
    ------
    ModelFileError
        (a ValueError) for a malformed table: a header record with fields
        missing, a truncated record, a bad or non-finite number, a degree
        above the header's, an order above the degree or the header's order,
        the same (n, m) twice, an empty file; and for one cut short: records
        missing (the message names the first missing degree and order and
        the line where reading stopped), a last record without its line end,
        compressed data that stops early. The message names the file and
        the line; nothing is kept.
    ValueError
        For a ``max_degree`` argument outside 2 to the header's.

    Warns
    -----
    NumericalRangeWarning
        When the degree read exceeds NUMERICAL_DEGREE_LIMIT (1900).
    MissingCoefficientsWarning
        With ``missing_as_zero``, when records are missing.

    See Also
    --------
    load_icgem : the ICGEM format.
    load_model : either format, told apart by the contents.

    Notes
    -----
    Fortran ``D`` exponents are read; blank lines are skipped. Every record
    of degrees 2 up to the header's order must be there, each ending with a
    line end (a table cut inside its last number has none). SHADR tables
    name no tide system: the model's is "unknown". The coefficients are in
    the body-fixed frame the table was made in (for a GRAIL lunar field, the
    principal-axis frame of its JPL ephemeris).

    Examples
    --------
    >>> import tempfile, pathlib
    >>> import velmaris_harmonics as vh
    >>> table = ("1738.0, 4902.8001224453, 1.0e-4, 2, 2, 1, 0.0, 0.0\n"
    ...          "2, 0, -9.0881083805446e-05, 0.0, 1.0e-12, 1.0e-12\n"
    ...          "2, 1, 0.0, 0.0, 1.0e-12, 1.0e-12\n"
    ...          "2, 2, 3.4673503024e-05, 0.0, 1.0e-12, 1.0e-12\n")
    >>> path = pathlib.Path(tempfile.mkdtemp()) / "moon_sha.tab"
    >>> _ = path.write_text(table)
    >>> model = vh.load_shadr(path)
    >>> model.name, model.gm, model.reference_radius, model.max_degree
    ('moon_sha', 4902800122445.3, 1738000.0, 2)
    """
    return read_model(path, max_degree, missing_as_zero, functools.partial(_read_header, name=name))


def _read_header(path, lines, name) -> FileLayout:
    """The header record on the first line, and what it tells the record loop."""
    line_number, first = next(lines, (1, None))
    if first is not None:
        first = first.replace(BYTE_ORDER_MARK, "")
    if first is None or not first.strip():
        raise ModelFileError(path, 1, "the file is empty" if first is None
                             else "the first line must be the header record")
    try:
        header = _Header(_fields(first, _HEADER_FIELDS, "header record"))
    except (BadNumber, RecordError) as problem:
        raise ModelFileError(path, 1, str(problem)) from None

    def make_model(degree, C, S):
        return GravityModel(
            name=name if name is not None else _stem(path),
            gm=header.gm_km3 * 1e9, reference_radius=header.radius_km * 1e3,
            max_degree=degree, max_order=min(degree, header.order), C=C, S=S,
            file_normalisation=header.normalisation, tide_system="unknown", error_kind="unspecified",
            source=os.fspath(path),
            details={"gm_uncertainty": header.gm_sigma_km3 * 1e9,
                     "reference_longitude": header.longitude, "reference_latitude": header.latitude})

    return FileLayout(max_degree=header.degree, max_order=header.order, normalisation=header.normalisation,
                      header_end=line_number, parse_record=_parse_record, make_model=make_model)


def _parse_record(text):
    n_text, m_text, c_text, s_text, *sigmas = _fields(text, _RECORD_FIELDS, "coefficient record")
    record = (parse_count(n_text, "the degree"), parse_count(m_text, "the order"),
              parse_real(c_text, "C"), parse_real(s_text, "S"))
    for sigma in sigmas:
        parse_real(sigma, "a standard deviation")
    return record


def _stem(path):
    """The file's name without its suffix, and without .gz before that."""
    name = Path(path)
    return (name.with_suffix("") if name.suffix.lower() == ".gz" else name).stem


def _fields(text, names, what):
    """The comma-separated fields of a record, exactly as many as ``names``."""
    fields = [field.strip() for field in text.split(",")]
    if fields and not fields[-1]:
        fields.pop()  # a trailing comma before the record's padding
    if len(fields) != len(names):
        raise RecordError(f"a {what} has {len(names)} comma-separated fields "
                           f"({', '.join(names)}), this one has {len(fields)}")
    return fields


class _Header:
    def __init__(self, fields):
        radius, gm, gm_sigma, degree, order, state, longitude, latitude = fields
        self.radius_km = parse_real(radius, "the reference radius")
        self.gm_km3 = parse_real(gm, "GM")
        self.gm_sigma_km3 = parse_real(gm_sigma, "the GM uncertainty")
        self.degree = parse_count(degree, "the degree of the field")
        self.order = parse_count(order, "the order of the field")
        state_number = parse_count(state, "the normalisation state")
        self.longitude = parse_real(longitude, "the reference longitude")
        self.latitude = parse_real(latitude, "the reference latitude")
        if self.radius_km <= 0 or self.gm_km3 <= 0:
            raise RecordError("the reference radius and GM must be positive")
        if self.degree < 2 or self.order > self.degree:
            raise RecordError(f"degree {self.degree} and order {self.order}: a field needs "
                               f"degree 2 or more and an order no higher than its degree")
        if state_number not in _NORMALISATION:
            raise RecordError(f"normalisation state {state_number} is neither 1 (normalised) "
                              f"nor 0 (unnormalised)")
        self.normalisation = _NORMALISATION[state_number]
