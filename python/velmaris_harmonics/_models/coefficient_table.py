"""The triangle of coefficients a loader fills, with the checks every format shares."""

from __future__ import annotations

import numpy as np


class CoefficientError(ValueError):
    """A coefficient record that breaks the table's rules; the loader adds file and line."""


class CoefficientTable:
    """C and S up to ``degree``, filled one (n, m) record at a time.

    ``file_degree`` and ``file_order`` are the limits the file declares;
    records above ``degree`` (the loader's cap) are checked against them and
    then skipped, so only the requested triangle is ever allocated.
    """

    def __init__(self, degree: int, file_degree: int, file_order: int) -> None:
        self.degree = degree
        self.file_degree = file_degree
        self.file_order = file_order
        size = degree + 1
        self.C = np.zeros((size, size))
        self.S = np.zeros((size, size))
        # Line of the record that set each (n, m), 0 while unset: finds duplicates.
        self._line = np.zeros((size, size), dtype=np.int64)
        # Records still to come for the field's terms (n >= 2): none means complete.
        self._missing = self.expected

    def wants(self, n: int, m: int) -> bool:
        """Check (n, m) against the file's limits; True when it lies in the requested triangle."""
        if n > self.file_degree:
            raise CoefficientError(f"degree {n} is above the file's maximum degree {self.file_degree}")
        if m > n:
            raise CoefficientError(f"order {m} is above degree {n}")
        if m > self.file_order:
            raise CoefficientError(f"order {m} is above the file's maximum order {self.file_order}")
        return n <= self.degree

    def put(self, n: int, m: int, c: float, s: float, line: int) -> None:
        """Store one record of the requested triangle; a second record for (n, m) is refused."""
        first = int(self._line[n, m])
        if first:
            raise CoefficientError(f"coefficients of degree {n} and order {m} given twice, first on line {first}")
        self._line[n, m] = line
        self.C[n, m] = c
        self.S[n, m] = s
        if n >= 2:
            self._missing -= 1

    @property
    def complete(self) -> bool:
        """Every coefficient the field uses (2 <= n <= degree) has been read."""
        return self._missing == 0

    @property
    def missing(self) -> int:
        """How many records of the field's terms (n >= 2) have not been read."""
        return self._missing

    @property
    def expected(self) -> int:
        """How many records the field's terms take: degrees 2 to ``degree``, orders up to the file's."""
        return sum(min(n, self.file_order) + 1 for n in range(2, self.degree + 1))

    def first_missing(self) -> tuple[int, int]:
        """(n, m) of the first unread record of the field's terms, in the files' order: by degree, then order."""
        for n in range(2, self.degree + 1):
            unread = np.flatnonzero(self._line[n, :min(n, self.file_order) + 1] == 0)
            if unread.size:
                return n, int(unread[0])
        raise ValueError("no record is missing")
