"""The degree up to which the field's results hold at the reference radius.

The field's recursion starts column m of the solid harmonics from the sectoral
seed V(m, m), whose size at the reference radius is P̄mm(φ) ~ cos^m φ. Where
that seed falls below the smallest double (4.9e-324) it becomes zero, and where
it is subnormal it keeps only a few bits; every term of that column inherits
the loss, although the true term P̄nm can be of order 1 there: from degree n
on, the column is oscillatory wherever cos φ > m / (n + 1/2). The worst place
is m ≈ n / e at cos φ ≈ 1/e (latitude ≈ 68°), where the seed is about
10^(-0.16 n); it reaches the end of the double range near n ≈ 1925.

Measured with single-coefficient fields C(N, m) = 1 against an
arbitrary-exponent reference, at the worst order and latitude of each degree
(scripts/measure_numerical_range.py), in units of the term's RMS over the
sphere (1 for fully normalised harmonics), at the reference radius:

    degree N   1780     1800     1850    1900    1950    2000    2100, 2190
    m, lat     684,70°  684,70°  684,70° 701,70° 720,69° 746,68° whole terms lost
    error      5e-15    3e-13    2e-9    6e-6    4e-3    0.5     (value 0 for ~1e4)

So the results hold up to degree 1900 (no term off by more than 1e-5 of its
amplitude), and up to degree 1780 the double range costs nothing. What
remains there is the recursion's ordinary rounding, largest near the poles:
5e-12 of a term's RMS at degree 360, 4e-10 at 1000, 1.4e-9 at 1700. Above
the reference radius the lost part shrinks by (R/r)^(N - m); below it the
seeds are larger.
"""

from __future__ import annotations

import os

from .._common.warnings import NumericalRangeWarning, warn

NUMERICAL_DEGREE_LIMIT = 1900
"""Highest degree whose terms hold to 1e-5 of their amplitude at the reference radius."""


def warn_beyond_numerical_range(degree: int, path: str | os.PathLike[str]) -> None:
    """Warn when a loader is asked for a degree above NUMERICAL_DEGREE_LIMIT."""
    if degree > NUMERICAL_DEGREE_LIMIT:
        warn(
            NumericalRangeWarning(
                f"{os.fspath(path)}: degree {degree} is above {NUMERICAL_DEGREE_LIMIT}, the degree "
                f"up to which the field's results hold at the reference radius; near latitudes "
                f"of 60 to 80 degrees terms of high order lose precision or vanish (pass "
                f"max_degree={NUMERICAL_DEGREE_LIMIT} to stay within it)"))
