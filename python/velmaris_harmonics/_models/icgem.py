"""Reader of ICGEM gravity-field files (.gfc), as the ICGEM format document describes them."""

from __future__ import annotations

import os

from .._common.shown_as import shown_as
from .file_numbers import parse_count, parse_real
from .icgem_header import SIGMA_COLUMNS, read_header
from .model import GravityModel
from .model_reader import FileLayout, RecordError, read_model

_TIME_VARIABLE_KEYS = ("gfct", "trnd", "dot", "acos", "asin")


@shown_as("velmaris_harmonics")
def load_icgem(path: str | os.PathLike[str], max_degree: int | None = None, *,
               missing_as_zero: bool = False) -> GravityModel:
    """Read a static gravity field from an ICGEM file, plain or gzip-compressed.

    Parameters
    ----------
    path : str or os.PathLike
        The ``.gfc`` file. A gzip-compressed one (``.gfc.gz``) is told by its
        contents and read as if it were plain, with the line numbers of the
        uncompressed text.
    max_degree : int, optional
        The highest degree to read, 2 to the file's ``max_degree``; None
        reads the whole model. Only the (cap + 1)² triangle is allocated, and
        reading stops once every coefficient of degrees 2 to the cap is in,
        so a low cap on a large file (EGM2008, degree 2190) reads only its
        head; records after that point are not checked. Without a cap the
        whole file is read and checked.
    missing_as_zero : bool, optional
        Read the records of degrees 2 to the cap that the file leaves out as
        zeros, with a MissingCoefficientsWarning that says how many. By
        default such a file is refused, since a file cut short at a line end
        looks the same.

    Returns
    -------
    GravityModel
        SI units (GM in m³/s², reference radius in m), fully normalised C and
        S; a file with ``norm unnormalized`` is converted.

    Raises
    ------
    ModelFileError
        (a ValueError) for a malformed file: a missing header keyword, a
        truncated record, a bad or non-finite number, a degree above
        ``max_degree``, an order above the degree, the same (n, m) twice, an
        empty file, a time-variable record; and for one cut short: records
        missing (the message names the first missing degree and order), a
        last record without its line end, compressed data that stops early.
        The message names the file and the line (where reading stopped, for
        a missing record); nothing of the file is kept.
    ValueError
        For a ``max_degree`` argument outside 2 to the file's.

    Warns
    -----
    NumericalRangeWarning
        When the degree read exceeds NUMERICAL_DEGREE_LIMIT (1900), above
        which the field's results at the reference radius no longer hold.
    MissingCoefficientsWarning
        With ``missing_as_zero``, when records are missing.
    TimeVariationWarning
        For a header line that gives a coefficient's rate (such as
        ``J2-DOT``): the model read is the static field and does not apply it.

    See Also
    --------
    load_shadr : the PDS SHADR format.
    load_model : either format, told apart by the contents.

    Notes
    -----
    The header runs to ``end_of_head`` and must give ``product_type``
    (``gravity_field``), ``modelname``, ``earth_gravity_constant`` or
    ``gravity_constant``, ``radius``, ``max_degree`` and ``errors``;
    ``norm`` (default ``fully_normalized``) and ``tide_system`` (default
    ``unknown``) are optional. Keywords may be in any letter case and a
    UTF-8 byte-order mark may come before the first one. A ``tide_system``
    other than ``zero_tide``, ``tide_free``, ``mean_tide`` or ``unknown``
    gives "unknown", and ``details["tide_system"]`` keeps the file's text;
    no tide system is converted. Each ``gfc`` record holds the key, degree,
    order, C, S and the standard deviations that ``errors`` announces;
    Fortran ``D`` exponents are read. Every record of degrees 2 up must be
    there (degrees 0 and 1, which the field never uses, may be left out),
    each ending with a line end: a file cut inside its last number has none.
    Time-variable records (``gfct``, ``trnd``/``dot``, ``acos``, ``asin``)
    are refused: this loader reads static fields only.

    The coefficients are those of the file's own body-fixed frame (for an
    Earth model, the terrestrial frame the model was made in).

    Examples
    --------
    >>> from importlib.resources import files
    >>> import velmaris_harmonics as vh
    >>> path = files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc"
    >>> model = vh.load_icgem(path)
    >>> model.name, model.gm, model.reference_radius
    ('EGM96', 398600441500000.0, 6378136.3)
    >>> float(model.C[2, 0])
    -0.000484165371736
    >>> vh.load_icgem(path, max_degree=3).C.shape
    (4, 4)
    """
    return read_model(path, max_degree, missing_as_zero, _read_header)


def _read_header(path, lines) -> FileLayout:
    """The keywords up to end_of_head, and what they tell the record loop."""
    header, end_line = read_header(path, lines)
    expected_fields = 5 + SIGMA_COLUMNS[header.errors]

    def parse_record(text):
        return _parse_record(text.split(), expected_fields, header.errors)

    def make_model(degree, C, S):
        return GravityModel(
            name=header.modelname, gm=header.gm, reference_radius=header.radius,
            max_degree=degree, max_order=degree, C=C, S=S,
            file_normalisation=header.norm, tide_system=header.tide_system,
            error_kind=header.errors, source=os.fspath(path), details=header.details)

    return FileLayout(max_degree=header.max_degree, max_order=header.max_degree, normalisation=header.norm,
                      header_end=end_line, parse_record=parse_record, make_model=make_model)


def _parse_record(fields, expected_fields, errors):
    key = fields[0]
    if key != "gfc":
        key = key.lower()
    if key in _TIME_VARIABLE_KEYS:
        raise RecordError(f"time-variable record {key!r}: only static fields are read "
                          f"(keys 'gfc'); evaluate the time-variable part at your epoch yourself")
    if key != "gfc":
        raise RecordError(f"unknown record key {key!r} (expected 'gfc')")
    if len(fields) != expected_fields:
        raise RecordError(
            f"a 'gfc' record has {expected_fields} fields (key, degree, order, C, S"
            f"{'' if expected_fields == 5 else ' and the standard deviations of errors ' + repr(errors)})"
            f", this one has {len(fields)}")
    record = (parse_count(fields[1], "the degree"), parse_count(fields[2], "the order"),
              parse_real(fields[3], "C"), parse_real(fields[4], "S"))
    for sigma in fields[5:]:
        parse_real(sigma, "a standard deviation")
    return record
