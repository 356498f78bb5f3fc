"""Records of degrees 2 up that a file leaves out: refused, or zeros when the caller asks."""

from __future__ import annotations

import os

from .._common.errors import ModelFileError
from .._common.warnings import MissingCoefficientsWarning, warn
from .coefficient_table import CoefficientTable


def check_complete(table: CoefficientTable, path: str | os.PathLike[str], end_line: int,
                   missing_as_zero: bool) -> None:
    """Refuse a table with records missing, or with ``missing_as_zero`` warn how many are zeros.

    A file cut short at a line end and a file that lost a record look alike
    to a reader: both lack records, so neither may load as if complete.
    ``end_line`` is the line where reading stopped.
    """
    if table.complete:
        return
    n, m = table.first_missing()
    degrees = "degree 2" if table.degree == 2 else f"degrees 2 to {table.degree}"
    count = (f"{table.missing} of the {table.expected} records of {degrees} "
             f"{'is' if table.missing == 1 else 'are'} missing, the first of degree {n} and order {m}")
    if not missing_as_zero:
        raise ModelFileError(path, end_line, f"the file ends before the model is complete: {count} "
                                             f"(missing_as_zero=True reads them as zeros)")
    warn(MissingCoefficientsWarning(f"{os.fspath(path)}: {count}; they are read as zeros"))
