"""The fitted fields the benchmark measures: each built once, in a child process under a memory cap, and kept.

A build runs in its own interpreter so that its peak memory is its own (the
child's peak resident size is what the table reports) and so that a build
that would pass the cap fails alone instead of taking the machine down. Its
file and a small JSON record (build time, memory, errors, or why it failed)
go into the cache folder, named after the case, degree and tolerance; a
later run finds both there and builds nothing. The files are hundreds of
megabytes: keep the folder under build/ (the default) or elsewhere outside
the repository.

Run alone, it builds one field:
    python bench/fitted_builds.py CASE DEGREE TOLERANCE OUT_FILE
"""

from __future__ import annotations

import json
import resource
import subprocess
import sys
import time
from dataclasses import asdict, dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
DEFAULT_CACHE = ROOT / "build" / "fitted-bench"
ADDRESS_SPACE_CAP = 11 << 30  # bytes a build may map: the bench stays under about 12 GB


@dataclass(frozen=True)
class BuildRecord:
    """What one build gave: its file, or None and the reason it failed."""

    case: str
    degree: int
    tolerance: float
    path: str | None
    seconds: float
    nbytes: int = 0          # bytes of the arrays the field holds (coefficients, layout, C and S)
    cells: int = 0
    layers: int = 0
    value_error: float = 0.0     # largest at the build's check points, relative to GM/r²
    jacobian_error: float = 0.0  # relative to GM/r³
    peak_mb: float = 0.0         # the build's peak resident size
    failure: str | None = None


def stem(case: str, degree: int, tolerance: float) -> str:
    return f"{case}-{degree}-{tolerance:.0e}"


def cached_build(cache: Path, case: str, degree: int, tolerance: float) -> BuildRecord:
    """The record of the field (case, degree, tolerance), built now in a child process unless the cache holds it."""
    cache = cache.resolve()
    cache.mkdir(parents=True, exist_ok=True)
    name = stem(case, degree, tolerance)
    record_path, field_path = cache / f"{name}.json", cache / f"{name}.vhfield"
    if record_path.exists():
        record = BuildRecord(**json.loads(record_path.read_text()))
        if record.path is None or Path(record.path).exists():
            return record
    done = subprocess.run([sys.executable, __file__, case, str(degree), repr(tolerance), str(field_path)],
                          capture_output=True, text=True)
    lines = done.stdout.strip().splitlines()
    if done.returncode != 0 or not lines:
        tail = (done.stderr.strip().splitlines() or ["no output"])[-1]
        record = BuildRecord(case, degree, tolerance, None, 0.0, failure=f"the build process failed: {tail}")
    else:
        record = BuildRecord(**json.loads(lines[-1]))
    record_path.write_text(json.dumps(asdict(record)))
    return record


def model_and_shell(case: str, degree: int):
    """The model of a case at ``degree``, and its shell's radii (m)."""
    sys.path[:0] = [str(ROOT / "tests"), str(ROOT / "bench")]
    import velmaris_harmonics as vh
    from fit_cases import lunar_case
    from helpers.kaula_field import kaula_model

    if case == "moon":
        moon = lunar_case(degree)
        model = vh.GravityModel(moon.name, moon.gm, moon.radius, degree, degree, moon.C, moon.S)
        return model, moon.r_min, moon.r_max
    model = kaula_model(degree)
    return model, model.reference_radius + 200e3, model.reference_radius + 2000e3


def build(case: str, degree: int, tolerance: float, out: Path) -> BuildRecord:
    """Fit the case's field and write it to ``out``; a tolerance out of reach gives a record with the reason."""
    from velmaris_harmonics._fitted.field_file_writing import write_field_file
    from velmaris_harmonics._fitted.potential_fitting import fit_potential

    model, r_min, r_max = model_and_shell(case, degree)
    begin = time.perf_counter()
    try:
        fit = fit_potential(model, r_min, r_max, tolerance=tolerance)
    except (ValueError, MemoryError) as error:
        return BuildRecord(case, degree, tolerance, None, time.perf_counter() - begin,
                           peak_mb=_peak_mb(), failure=str(error) or type(error).__name__)
    seconds = time.perf_counter() - begin
    arrays = fit.arrays()
    write_field_file(out, fit.header, arrays)
    errors = fit.header["max_error"]
    return BuildRecord(case, degree, tolerance, str(out), seconds, sum(a.nbytes for a in arrays.values()),
                       len(fit.layout.coefficients), len(fit.layout.layer_cells), errors["value"],
                       errors["jacobian"], _peak_mb())


def _peak_mb() -> float:
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def main():
    case, degree, tolerance, out = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), Path(sys.argv[4])
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_CAP, ADDRESS_SPACE_CAP))
    print(json.dumps(asdict(build(case, degree, tolerance, out))))


if __name__ == "__main__":
    main()
