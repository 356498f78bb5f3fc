"""What a fitted-field file costs to write, to open, and to verify, per GB.

One file of SIZE_MB of float64 (in four arrays, as a fit's coefficient
blocks might be) in a temporary folder: its write (hashing and fsync
included), then opening it with verify=False (the header alone), with
verify=True from the page cache (every array's SHA-256), and SHA-256 alone
on bytes in memory for comparison. Medians of REPETITIONS runs, in wall time
and in this process's CPU time: on a shared machine the wall time grows with
the other work, the CPU time stays what the work costs.

Run on the real platform:  .venv-asset/bin/python bench/field_file_bench.py [SIZE_MB]
"""

import hashlib
import statistics
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

from processor_name import processor_name
from velmaris_harmonics._fitted.field_file import read_field_file
from velmaris_harmonics._fitted.field_file_writing import write_field_file

REPETITIONS = 5


def median_seconds(action) -> tuple[float, float]:
    """Median (wall, CPU) seconds of ``action``."""
    wall, cpu = [], []
    for _ in range(REPETITIONS):
        start, start_cpu = time.perf_counter(), time.process_time()
        action()
        wall.append(time.perf_counter() - start)
        cpu.append(time.process_time() - start_cpu)
    return statistics.median(wall), statistics.median(cpu)


def row(label: str, seconds: tuple[float, float], gigabytes: float) -> str:
    wall, cpu = seconds
    return (f"  {label:<38} {wall:9.4f} s wall {wall / gigabytes:6.2f} s/GB"
            f"   {cpu:9.4f} s CPU {cpu / gigabytes:6.2f} s/GB")


def main(size_mb: int) -> None:
    count = size_mb * 2 ** 20 // 8 // 4
    arrays = {f"block{i}": np.random.default_rng(i).standard_normal(count) for i in range(4)}
    gigabytes = 4 * count * 8 / 1e9
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "field.vhf"
        write = median_seconds(lambda: write_field_file(path, {"fit": {}}, arrays))
        read_field_file(path)  # the file in the page cache
        trusted = median_seconds(lambda: read_field_file(path, verify=False))
        verified = median_seconds(lambda: read_field_file(path, verify=True))
    hashing = median_seconds(lambda: [hashlib.sha256(array.data).digest() for array in arrays.values()])
    print(f"processor: {processor_name()}; {gigabytes:.3f} GB in 4 float64 arrays; medians of {REPETITIONS}")
    print(row("write (hash, write, fsync, rename)", write, gigabytes))
    print(row("open, verify=False", trusted, gigabytes))
    print(row("open, verify=True (page cache)", verified, gigabytes))
    print(row("SHA-256 alone, in memory", hashing, gigabytes))


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 512)
