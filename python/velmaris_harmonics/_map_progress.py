"""Progress of a long map, as lines on a stream: nothing for a quick one."""

from __future__ import annotations

import sys
import time
from typing import Callable, TextIO


class MapProgress:
    """Called with (points done, all points); writes a line at most every ``every`` seconds.

    The first line comes once the map has run ``after`` seconds, so quick maps
    stay silent; a map that reported anything reports its end too. Whole
    lines rather than carriage returns keep logs of batch jobs readable.
    """

    def __init__(self, stream: TextIO = sys.stderr, clock: Callable[[], float] = time.monotonic,
                 after: float = 2.0, every: float = 5.0) -> None:
        self._stream, self._clock, self._after, self._every = stream, clock, after, every
        self._started = clock()
        self._reported: float | None = None

    def __call__(self, done: int, total: int) -> None:
        now = self._clock()
        elapsed = now - self._started
        if done == total:
            if self._reported is not None:
                self._write(f"map: {total} points in {elapsed:.0f} s")
            return
        if elapsed < self._after or (self._reported is not None and now - self._reported < self._every):
            return
        self._reported = now
        left = elapsed * (total - done) / done if done else float("nan")
        self._write(f"map: {done / total:.0%} of {total} points, about {left:.0f} s left")

    def _write(self, line: str) -> None:
        print(line, file=self._stream, flush=True)
