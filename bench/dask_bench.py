"""The trade study's eight solves: serially against a local Dask cluster of two single-thread workers.

Four runs, alternating within each repetition so that every column comes
from the same minutes of the machine; the table gives medians and minima:
- serially in one process, every core per solve (what ``solve_threads()``
  gives outside a cluster) and one thread per solve;
- ``map_cases`` on 2 workers × 1 thread (the cluster started beforehand);
- the same with one worker killed (SIGKILL) at its first case, which the
  cluster runs again elsewhere while the nanny starts a new worker.

Run on the real platform:  .venv-asset/bin/python bench/dask_bench.py
"""

import logging
import math
import os
import platform
import signal
import statistics
import sys
import tempfile
import time
from importlib.resources import files
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "examples"))
import trade_study  # noqa: E402
import velmaris_harmonics as vh  # noqa: E402
from distributed import Client, LocalCluster  # noqa: E402
from velmaris_harmonics.dask import map_cases  # noqa: E402
from velmaris_harmonics._studies.solve_threads import solving_with  # noqa: E402

REPETITIONS = 5
KILLED_CASE = 4


def raise_or_die_once(gravity, case):
    """The example's solve; a case that carries a marker file's path kills its process the first time."""
    *case, marker = case
    if marker is not None:
        try:
            os.close(os.open(marker, os.O_CREAT | os.O_EXCL))
        except FileExistsError:
            pass
        else:
            os.kill(os.getpid(), signal.SIGKILL)
    return trade_study.raise_orbit(gravity, tuple(case))


def timed(run):
    begin = time.perf_counter()
    result = run()
    return time.perf_counter() - begin, result


def main():
    model = vh.load_icgem(files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc")
    length_unit = model.reference_radius
    time_unit = math.sqrt(length_unit ** 3 / model.gm)
    units = dict(length_unit=length_unit, time_unit=time_unit)
    earth = vh.UniformRotation(7.292115e-5, angle_at_epoch=-math.pi / 2)
    radius = (model.reference_radius + trade_study.ALTITUDE_KM * 1e3) / length_unit
    cases = [(radius, rise * 1e3 / length_unit, trade_study.HOURS * 3600 / time_unit) for rise in trade_study.RISES_KM]
    gravity = vh.inertial_acceleration(model, earth, **units)
    cores = len(os.sched_getaffinity(0))

    def serially(threads):
        with solving_with(threads):
            return [trade_study.raise_orbit(gravity, case) for case in cases]

    times = {label: [] for label in (f"serially, {cores} threads per solve", "serially, 1 thread per solve",
                                     "2 workers x 1 thread", "2 workers x 1 thread, one killed")}
    # Quiet: the killed worker would fill the screen with the nanny's warnings.
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0",
                      silence_logs=logging.CRITICAL) as cluster, \
            Client(cluster) as client:
        map_cases(client, raise_or_die_once, [case + (None,) for case in cases[:2]], model, earth, **units)  # warm
        for _ in range(REPETITIONS):
            marker = os.path.join(tempfile.mkdtemp(), "killed")
            runs = [lambda: serially(cores), lambda: serially(1),
                    lambda: map_cases(client, raise_or_die_once, [case + (None,) for case in cases], model, earth,
                                      **units),
                    lambda: map_cases(client, raise_or_die_once,
                                      [case + (marker if i == KILLED_CASE else None,) for i, case in enumerate(cases)],
                                      model, earth, **units)]
            results = []
            for label, run in zip(times, runs):
                seconds, result = timed(run)
                times[label].append(seconds)
                results.append(result)
            client.wait_for_workers(2)
            assert os.path.exists(marker) and results[3] == results[2], "the killed run lost or changed a case"

    processor = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
                     platform.processor())
    print(f"{len(cases)} solves of examples/trade_study.py; {processor}, {cores} cores; "
          f"medians (minima) of {REPETITIONS} repetitions")
    for label, seconds in times.items():
        print(f"  {label:<36} {statistics.median(seconds):6.2f} s ({min(seconds):.2f} s)")


if __name__ == "__main__":
    main()
