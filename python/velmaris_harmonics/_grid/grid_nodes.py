"""The nodes of an equiangular grid that includes both poles and both sides of the antimeridian."""

from __future__ import annotations

import math
import os
from dataclasses import dataclass

import numpy as np

# Bytes held per node while a grid is made: four float64 results (32 B), and
# room for the caller's copies and NumPy's temporaries.
BYTES_PER_NODE = 80


@dataclass(frozen=True)
class GridNodes:
    """Longitudes −180 ... 180 and latitudes −90 ... 90 every ``step`` degrees.

    The first and last longitudes are the same meridian, so that a map closes.
    """

    step: float

    @classmethod
    def checked(cls, step: float) -> "GridNodes":
        """The nodes for ``step``; ValueError unless it is positive and divides 180 degrees."""
        step = float(step)
        rings = 180.0 / step if math.isfinite(step) and step > 0 else math.nan
        if not (math.isfinite(rings) and rings >= 1 and abs(rings - round(rings)) < 1e-9 * rings):
            raise ValueError(f"step={step!r}: the grid spacing must be positive and divide 180 degrees "
                             f"(1, 0.5, 0.25, 0.1, ...)")
        return cls(180.0 / round(rings))

    @property
    def latitude_count(self) -> int:
        return round(180.0 / self.step) + 1

    @property
    def longitude_count(self) -> int:
        return 2 * self.latitude_count - 1

    @property
    def count(self) -> int:
        return self.latitude_count * self.longitude_count

    @property
    def latitudes(self) -> np.ndarray:
        """Degrees, ascending; the ends are exactly ±90."""
        return np.linspace(-90.0, 90.0, self.latitude_count)

    @property
    def longitudes(self) -> np.ndarray:
        """Degrees, ascending; the ends are exactly ±180."""
        return np.linspace(-180.0, 180.0, self.longitude_count)

    def check_memory(self, extra_bytes: int = 0) -> None:
        """ValueError naming ``step`` when the grid would not fit in the memory available now."""
        needed = self.count * BYTES_PER_NODE + extra_bytes
        available = available_memory()
        if available is not None and needed > available:
            raise ValueError(f"step={self.step!r}: a grid of {self.latitude_count} x {self.longitude_count} "
                             f"nodes needs about {needed / 1e9:.3g} GB, more than the {available / 1e9:.3g} GB "
                             f"of memory available; take a larger step")


def available_memory() -> int | None:
    """Bytes of memory available to a new allocation, where the system says (None where it does not)."""
    try:
        with open("/proc/meminfo") as meminfo:
            for line in meminfo:
                if line.startswith("MemAvailable:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    try:
        return os.sysconf("SC_AVPHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
    except (AttributeError, ValueError, OSError):
        return None
