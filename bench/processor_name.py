"""The processor a benchmark ran on, as its output names it: speeds are only comparable on one processor."""

from __future__ import annotations

import os
import platform
from pathlib import Path


def processor_name() -> str:
    """The processor's name, family and model, widest vector registers and usable CPUs, from /proc/cpuinfo."""
    info = Path("/proc/cpuinfo")
    fields = {}
    for line in (info.read_text() if info.exists() else "").splitlines():
        key, _, value = line.partition(":")
        fields.setdefault(key.strip(), value.strip())
    wide = "AVX-512" if "avx512f" in fields.get("flags", "").split() else "AVX2"
    name = fields.get("model name") or platform.processor() or "unknown processor"
    return (f"{name} (family {fields.get('cpu family')}, model {fields.get('model')}), {wide}, "
            f"{len(os.sched_getaffinity(0))} CPUs")
