"""Progress of a long task, as whole lines on a stream: nothing for a quick one."""

from __future__ import annotations

import sys
import time
from typing import Callable, TextIO


class ProgressLines:
    """When to write a progress line, and the writing.

    The first line is due once the task has run ``after`` seconds, so quick
    tasks stay silent; later ones at most every ``every`` seconds. A task
    that reported anything reports its end too. Whole lines rather than
    carriage returns keep logs of batch jobs readable.
    """

    def __init__(self, stream: TextIO = sys.stderr, clock: Callable[[], float] = time.monotonic,
                 after: float = 2.0, every: float = 5.0) -> None:
        self._stream, self._clock, self._after, self._every = stream, clock, after, every
        self.started = clock()
        self._reported: float | None = None

    def now(self) -> float:
        return self._clock()

    def due(self, now: float) -> bool:
        """Whether a line is due at ``now``; if so, it counts as written."""
        if now - self.started < self._after or (self._reported is not None and now - self._reported < self._every):
            return False
        self._reported = now
        return True

    def finished(self, line: str) -> None:
        """Write the end's ``line`` if anything was reported before."""
        if self._reported is not None:
            self.write(line)

    def write(self, line: str) -> None:
        print(line, file=self._stream, flush=True)
