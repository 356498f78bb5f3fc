"""The reading of a model file that both formats share: header, record loop, checks, model.

A format supplies what differs: how its header is read, how one record's text
becomes (n, m, C, S), and how the header's values become a GravityModel.
Everything else (the numbered lines of a plain or gzip file, the cap on the
degree, the numerical range, the coefficient table and its completeness, the
normalisation, errors naming the line) is written here once.
"""

from __future__ import annotations

import os
from dataclasses import dataclass
from typing import Callable, Iterator

import numpy as np

from .._common.errors import ModelFileError, detached
from .coefficient_table import CoefficientError, CoefficientTable
from .file_lines import CUT_INSIDE_RECORD, ends_its_line, numbered_lines
from .file_numbers import BadNumber
from .missing_records import check_complete
from .model import GravityModel
from .normalisation import normalise_in_place
from .numerical_range import warn_beyond_numerical_range
from .requested_degree import requested_degree

Record = tuple[int, int, float, float]


class RecordError(ValueError):
    """A header or coefficient record that breaks its format's rules; the reader adds file and line."""


@dataclass(frozen=True)
class FileLayout:
    """What a format's header tells the record loop.

    ``header_end`` is the header's last line; ``parse_record`` turns one
    non-blank record line into (n, m, C, S), raising RecordError, BadNumber or
    CoefficientError; ``make_model(degree, C, S)`` builds the model read.
    """

    max_degree: int
    max_order: int
    normalisation: str
    header_end: int
    parse_record: Callable[[str], Record]
    make_model: Callable[[int, np.ndarray, np.ndarray], GravityModel]


ReadHeader = Callable[[str | os.PathLike[str], Iterator[tuple[int, str]]], FileLayout]


def read_model(path: str | os.PathLike[str], cap: int | None, missing_as_zero: bool,
               read_header: ReadHeader) -> GravityModel:
    """The model of a file whose header ``read_header`` reads; see load_icgem for the rules."""
    try:
        return _read(path, cap, missing_as_zero, read_header)
    except ModelFileError as error:
        # Raised from this frame, which holds none of the half-filled arrays.
        raise detached(error) from None


def _read(path, cap, missing_as_zero, read_header):
    with numbered_lines(path) as lines:
        layout = read_header(path, lines)
        degree = requested_degree(path, cap, layout.max_degree)
        warn_beyond_numerical_range(degree, path)
        table = CoefficientTable(degree, layout.max_degree, layout.max_order)
        end_line = _read_records(path, lines, table, layout, stop_when_complete=cap is not None)
        check_complete(table, path, end_line, missing_as_zero)
    if layout.normalisation == "unnormalised":
        normalise_in_place(table.C, table.S)
    return layout.make_model(degree, table.C, table.S)


def _read_records(path, lines, table, layout, stop_when_complete):
    """Fill ``table`` from the record lines; returns the line where reading stopped.

    A full read (no cap) checks the file to its end; with a cap it stops once
    the requested triangle is complete.
    """
    line_number = layout.header_end
    for line_number, text in lines:
        if stop_when_complete and table.complete:
            break
        if not text.strip():
            continue
        if not ends_its_line(text):
            raise ModelFileError(path, line_number, CUT_INSIDE_RECORD)
        try:
            n, m, c, s = layout.parse_record(text)
            if table.wants(n, m):
                table.put(n, m, c, s, line_number)
        except (BadNumber, CoefficientError, RecordError) as problem:
            raise ModelFileError(path, line_number, str(problem)) from None
    else:
        line_number += 1  # the whole file is read: reading stopped after its last line
    return line_number
