"""Two builds of bench/harmonics_bench timed in one session, and the table.

    python bench/compare_runs.py run BEFORE_BINARY AFTER_BINARY OUT_DIR [--rounds 5] [--first 1] [--filter REGEX]
    python bench/compare_runs.py table OUT_DIR

`run` alternates the two binaries, before then after, round by round, so that
whatever else loads the machine falls on both alike; each run writes Google
Benchmark's JSON (medians of its repetitions) to OUT_DIR/before_<round>.json
and OUT_DIR/after_<round>.json. --filter passes a --benchmark_filter to both.

`table` pairs the files by round and prints, per benchmark, the median over
rounds of each side's median time per point (processor time by default, as
on a machine shared with other work the wall time includes the waits for a
core; --clock real for the wall time), and the median over rounds of the
per-round ratio after / before: the ratio of two runs minutes apart, not of
two medians gathered at different times. A ratio above 1 is slower after.
The analytic baselines are the same code in both builds, so their ratios,
printed apart, show how far the machine alone moves a ratio; the exit status
is 1 when another benchmark's ratio exceeds 1.03.
"""

import argparse
import json
import statistics
import subprocess
import sys
from pathlib import Path

REPETITION_ARGUMENTS = [
    "--benchmark_repetitions=9",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_report_aggregates_only=true",
    "--benchmark_min_time=0.1",
]
SLOWER_LIMIT = 1.03
CONTROL_PREFIX = "analytic_"
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}  # seconds


def run(before, after, out_dir, rounds, first, benchmark_filter):
    extra = [f"--benchmark_filter={benchmark_filter}"] if benchmark_filter else []
    out_dir.mkdir(parents=True, exist_ok=True)
    for r in range(first, first + rounds):
        for side, binary in (("before", before), ("after", after)):
            out = out_dir / f"{side}_{r}.json"
            print(f"round {r}: {side} -> {out}", file=sys.stderr, flush=True)
            subprocess.run(
                [str(binary), *REPETITION_ARGUMENTS, *extra,
                 "--benchmark_out_format=json", f"--benchmark_out={out}"],
                check=True, stdout=subprocess.DEVNULL)


def ns_per_item(entry, clock):
    """Time per point of one benchmark: its processor time (the thread's own,
    so not the time spent waiting for a core that other work holds) or its
    wall time."""
    items_per_iteration = entry["items_per_second"] * entry["real_time"] * UNIT[entry["time_unit"]]
    if clock == "real":
        return entry["real_time"] * UNIT[entry["time_unit"]] * 1e9 / items_per_iteration
    if "cpu_ns_per_point" in entry:  # the batch runs: per thread, threads averaged
        return entry["cpu_ns_per_point"]
    return entry["cpu_time"] * UNIT[entry["time_unit"]] * 1e9 / items_per_iteration


def medians(path, clock):
    """Benchmark name -> its median time per item in one run."""
    entries = json.loads(path.read_text())["benchmarks"]
    return {e["run_name"]: ns_per_item(e, clock) for e in entries
            if e.get("run_type") == "aggregate" and e.get("aggregate_name") == "median"}


def split_name(run_name):
    """'batch_value/degree:8/real_time/threads:2' -> ('batch_value', 8, 2)."""
    parts = run_name.split("/")
    degree = next(int(p.split(":")[1]) for p in parts if p.startswith("degree:"))
    threads = next((int(p.split(":")[1]) for p in parts if p.startswith("threads:")), 1)
    return parts[0], degree, threads


def table(out_dir, clock):
    rounds = sorted(int(p.stem.split("_")[1]) for p in out_dir.glob("before_*.json"))
    pairs = [(medians(out_dir / f"before_{r}.json", clock),
              medians(out_dir / f"after_{r}.json", clock))
             for r in rounds if (out_dir / f"after_{r}.json").exists()]
    if not pairs:
        sys.exit(f"no pair of before_N.json and after_N.json in {out_dir}")
    names = [n for n in pairs[0][0] if all(n in b and n in a for b, a in pairs)]
    rows = []
    for name in names:
        before = statistics.median(b[name] for b, _ in pairs)
        after = statistics.median(a[name] for _, a in pairs)
        ratios = [a[name] / b[name] for b, a in pairs]
        rows.append((*split_name(name), before, after, statistics.median(ratios),
                     min(ratios), max(ratios)))
    rows.sort(key=lambda row: (row[1], row[0], row[2]))

    print(f"{len(pairs)} rounds; {clock} time in ns per point, medians over rounds; the ratio "
          "is the median of the per-round ratios after / before (their range in brackets)")
    header = f"{'operation':<46} {'degree':>6} {'thr':>3} {'before':>10} {'after':>10} {'ratio':>7}"
    print(header)
    print("-" * (len(header) + 18))
    for op, degree, threads, before, after, ratio, low, high in rows:
        flag = "  SLOWER" if ratio > SLOWER_LIMIT else ""
        print(f"{op:<46} {degree:>6} {threads:>3} {before:>10.1f} {after:>10.1f} "
              f"{ratio:>7.3f}  [{low:.3f}, {high:.3f}]{flag}")
    # The analytic baselines are the same code in both builds: their ratios
    # show how far the machine alone moves a ratio.
    control = [row[5] for row in rows if row[0].startswith(CONTROL_PREFIX)]
    if control:
        print(f"\n{CONTROL_PREFIX}* (the same code in both builds): ratios "
              f"{min(control):.3f} to {max(control):.3f}")
    rows = [row for row in rows if not row[0].startswith(CONTROL_PREFIX)]
    worst = max(rows, key=lambda row: row[5])
    print(f"slowest after: {worst[0]} degree {worst[1]} threads {worst[2]}: ratio {worst[5]:.3f}")
    return 0 if worst[5] <= SLOWER_LIMIT else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    run_parser = commands.add_parser("run")
    run_parser.add_argument("before", type=Path)
    run_parser.add_argument("after", type=Path)
    run_parser.add_argument("out_dir", type=Path)
    run_parser.add_argument("--rounds", type=int, default=5)
    run_parser.add_argument("--first", type=int, default=1, help="number of the first round")
    run_parser.add_argument("--filter", help="a --benchmark_filter for both binaries")
    table_parser = commands.add_parser("table")
    table_parser.add_argument("out_dir", type=Path)
    table_parser.add_argument("--clock", choices=("cpu", "real"), default="cpu")
    args = parser.parse_args()
    if args.command == "run":
        run(args.before, args.after, args.out_dir, args.rounds, args.first, args.filter)
        return 0
    return table(args.out_dir, args.clock)


if __name__ == "__main__":
    sys.exit(main())
