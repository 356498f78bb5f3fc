"""Numbers as gravity-model files write them, checked token by token."""

from __future__ import annotations

import math


class BadNumber(ValueError):
    """A token that is not the number its field needs; the loader adds file and line."""


def parse_real(token: str, field: str) -> float:
    """A finite float from a decimal token; Fortran 'D' exponents are accepted.

    Python's float() would also take '1_0', non-ASCII digits and 'nan'; files
    hold none of these, so they are refused as bad numbers or non-finite values.
    """
    if not token.isascii() or "_" in token:
        raise BadNumber(f"bad number {token!r} for {field}")
    try:
        value = float(token)
    except ValueError:
        try:
            value = float(token.replace("D", "E").replace("d", "e"))
        except ValueError:
            raise BadNumber(f"bad number {token!r} for {field}") from None
    if not math.isfinite(value):
        raise BadNumber(f"non-finite value {token!r} for {field}")
    return value


def parse_count(token: str, field: str) -> int:
    """A non-negative integer written with decimal digits only."""
    if not (token.isascii() and token.isdigit()):
        raise BadNumber(f"bad integer {token!r} for {field}")
    return int(token)
