"""Progress of a long map, as lines on a stream: nothing for a quick one."""

from __future__ import annotations

import sys
import time
from typing import Callable, TextIO

from .._common.progress_lines import ProgressLines


class MapProgress:
    """Called with (points done, all points); writes a line at most every ``every`` seconds.

    The first line comes once the map has run ``after`` seconds, so quick maps
    stay silent; a map that reported anything reports its end too.

    The time left is measured from the first rows in, not from the start:
    reading the model and setting up the synthesis take time that the rows
    after them do not. It is printed once the rate rests on at least
    ``settle`` of the points; until then a line gives the share done alone.
    """

    def __init__(self, stream: TextIO = sys.stderr, clock: Callable[[], float] = time.monotonic,
                 after: float = 2.0, every: float = 5.0, settle: float = 0.1) -> None:
        self._lines = ProgressLines(stream, clock, after, every)
        self._settle = settle
        self._first: tuple[float, int] | None = None  # (time, points done) of the first rows in

    def __call__(self, done: int, total: int) -> None:
        now = self._lines.now()
        if done == total:
            self._lines.finished(f"map: {total} points in {now - self._lines.started:.0f} s")
            return
        if self._first is None:
            self._first = (now, done)
        if self._lines.due(now):
            self._lines.write(f"map: {done / total:.0%} of {total} points{self._time_left(now, done, total)}")

    def _time_left(self, now: float, done: int, total: int) -> str:
        first_time, first_done = self._first or (now, done)
        measured, seconds = done - first_done, now - first_time
        if measured < self._settle * total or seconds <= 0.0:
            return ""
        return f", about {(total - done) * seconds / measured:.0f} s left"
