"""Reader of ICGEM gravity-field files (.gfc), as the ICGEM format document describes them."""

from __future__ import annotations

import os

from ._coefficient_table import CoefficientError, CoefficientTable
from ._errors import ModelFileError, detached
from ._file_lines import CUT_INSIDE_RECORD, ends_its_line, numbered_lines
from ._file_numbers import BadNumber, parse_count, parse_real
from ._icgem_header import SIGMA_COLUMNS, read_header
from ._missing_records import check_complete
from ._model import GravityModel
from ._normalisation import normalise_in_place
from ._numerical_range import warn_beyond_numerical_range
from ._requested_degree import requested_degree

_TIME_VARIABLE_KEYS = ("gfct", "trnd", "dot", "acos", "asin")


def load_icgem(path: str | os.PathLike[str], max_degree: int | None = None, *,
               missing_as_zero: bool = False) -> GravityModel:
    """Read a static gravity field from an ICGEM file, plain or gzip-compressed.

    Args:
        path: the .gfc file; a gzip-compressed one (.gfc.gz) is told by its
            contents and read as if it were plain, with the line numbers of
            the uncompressed text.
        max_degree: the highest degree to read (at least 2, at most the file's
            ``max_degree``); None reads the whole model. Only the (cap + 1)²
            triangle is allocated, and reading stops as soon as every
            coefficient of degrees 2 to the cap has been read, so that a low
            cap on a large file (EGM2008, degree 2190) reads only its head;
            records after that point are not checked. Without a cap the
            whole file is read and checked.
        missing_as_zero: read the records of degrees 2 to the cap (or the
            file's ``max_degree``) that the file leaves out as zeros, with a
            MissingCoefficientsWarning that says how many; by default such a
            file is refused, since a file cut short at a line end looks the
            same.

    Returns:
        A GravityModel in SI units (GM in m³/s², reference radius in m) with
        fully normalised C and S; an ``unnormalized`` file is converted.

    The header runs to ``end_of_head`` and must give ``product_type``
    (``gravity_field``), ``modelname``, ``earth_gravity_constant`` or
    ``gravity_constant``, ``radius``, ``max_degree`` and ``errors``;
    ``norm`` (default ``fully_normalized``) and ``tide_system`` (default
    ``unknown``) are optional. Keywords may be in any letter case and a
    UTF-8 byte-order mark may come before the first one. A ``tide_system``
    other than ``zero_tide``, ``tide_free``, ``mean_tide`` or ``unknown``
    gives "unknown", and ``details["tide_system"]`` keeps the file's text.
    Each ``gfc`` record holds the key, degree, order, C, S and the standard
    deviations that ``errors`` announces; Fortran ``D`` exponents are read.
    Every record of degrees 2 up must be there (degrees 0 and 1, which the
    field never uses, may be left out), and each must end with a line end:
    a file cut inside its last number has none.

    Time-variable records (``gfct``, ``trnd``/``dot``, ``acos``, ``asin``)
    are refused with a ModelFileError: this loader reads static fields only.

    Raises:
        ModelFileError: (a ValueError) for a malformed file — a missing
            header keyword, a truncated record, a bad or non-finite number, a
            degree above ``max_degree``, an order above the degree, the same
            (n, m) twice, an empty file — and for one cut short: records
            missing (the message names the first missing degree and order),
            a last record without its line end, compressed data that stops
            early. The message names the file and the line (where reading
            stopped, for a missing record); nothing of the file is kept.
        ValueError: for a ``max_degree`` argument outside 2 … the file's.

    Warns:
        NumericalRangeWarning: when the degree read exceeds
        NUMERICAL_DEGREE_LIMIT (1900), above which the field's results at the
        reference radius no longer hold.
        MissingCoefficientsWarning: with ``missing_as_zero``, when records
            are missing.
    """
    try:
        return _read(path, max_degree, missing_as_zero)
    except ModelFileError as error:
        raise detached(error) from None


def _read(path: str | os.PathLike[str], cap: int | None, missing_as_zero: bool) -> GravityModel:
    with numbered_lines(path) as lines:
        header, line_number = read_header(path, lines)
        degree = requested_degree(path, cap, header.max_degree)
        warn_beyond_numerical_range(degree, path)
        stop_when_complete = cap is not None  # a full read checks the file to its end
        table = CoefficientTable(degree, header.max_degree, header.max_degree)
        expected_fields = 5 + SIGMA_COLUMNS[header.errors]
        for line_number, text in lines:
            if stop_when_complete and table.complete:
                break
            fields = text.split()
            if not fields:
                continue
            if not ends_its_line(text):
                raise ModelFileError(path, line_number, CUT_INSIDE_RECORD)
            try:
                _read_record(fields, expected_fields, header.errors, table, line_number)
            except (BadNumber, CoefficientError, _RecordError) as problem:
                raise ModelFileError(path, line_number, str(problem)) from None
        else:
            line_number += 1  # the whole file is read: reading stopped after its last line
        check_complete(table, path, line_number, missing_as_zero)
    if header.norm == "unnormalized":
        normalise_in_place(table.C, table.S)
    return GravityModel(
        name=header.modelname, gm=header.gm, reference_radius=header.radius,
        max_degree=degree, max_order=degree, C=table.C, S=table.S,
        file_normalization=header.norm, tide_system=header.tide_system,
        error_kind=header.errors, source=os.fspath(path), details=header.details)


class _RecordError(ValueError):
    pass


def _read_record(fields, expected_fields, errors, table, line_number):
    key = fields[0]
    if key != "gfc":
        key = key.lower()
    if key in _TIME_VARIABLE_KEYS:
        raise _RecordError(f"time-variable record {key!r}: only static fields are read "
                           f"(keys 'gfc'); evaluate the time-variable part at your epoch yourself")
    if key != "gfc":
        raise _RecordError(f"unknown record key {key!r} (expected 'gfc')")
    if len(fields) != expected_fields:
        raise _RecordError(
            f"a 'gfc' record has {expected_fields} fields (key, degree, order, C, S"
            f"{'' if expected_fields == 5 else ' and the standard deviations of errors ' + repr(errors)})"
            f", this one has {len(fields)}")
    n = parse_count(fields[1], "the degree")
    m = parse_count(fields[2], "the order")
    c = parse_real(fields[3], "C")
    s = parse_real(fields[4], "S")
    for sigma in fields[5:]:
        parse_real(sigma, "a standard deviation")
    if table.wants(n, m):
        table.put(n, m, c, s, line_number)
