"""Progress of a long fit, as lines on a stream: nothing for a quick one."""

from __future__ import annotations

import sys
import time
from typing import Callable, TextIO

from .._common.progress_lines import ProgressLines
from .potential_fit import LayerReport


class FitProgress:
    """Called with each LayerReport of a fit; writes a line at most every ``every`` seconds.

    The first line comes once the fit has run ``after`` seconds. A line names
    the layer, its cells per face edge, its radii and how far its sampling and
    checks are, and how much of the shell's thickness lies below it: layers
    near the body hold the most cells, so no time left is guessed.
    """

    def __init__(self, r_min: float, r_max: float, stream: TextIO = sys.stderr,
                 clock: Callable[[], float] = time.monotonic, after: float = 2.0, every: float = 5.0) -> None:
        self._lines = ProgressLines(stream, clock, after, every)
        self._r_min, self._r_max = r_min, r_max
        self._layers = 0

    def __call__(self, report: LayerReport) -> None:
        if report.done == 1.0:
            self._layers = report.layer + 1
        if self._lines.due(self._lines.now()):
            below = (report.bottom - self._r_min) / (self._r_max - self._r_min)
            self._lines.write(f"fit: layer {report.layer} ({report.cells_per_edge} cells per face edge, "
                              f"{report.bottom / 1e3:.0f} to {report.top / 1e3:.0f} km) {report.done:.0%} done; "
                              f"{below:.0%} of the shell's thickness below it")

    def finished(self) -> None:
        """The fit's end: a line if anything was reported."""
        self._lines.finished(f"fit: {self._layers} layers in {self._lines.now() - self._lines.started:.0f} s")
