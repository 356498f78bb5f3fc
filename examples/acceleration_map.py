"""The acceleration map: where the field pulls down harder or less than the central body.

Runs the package's command twice on EGM96 to degree 4 at 400 km:

    python -m velmaris_harmonics map egm96_degree4.gfc --degree 4 --altitude 400
    python -m velmaris_harmonics map egm96_degree4.gfc --degree 4 --altitude 400 --from-degree 3

The first map is mostly J2, the Earth's flattening: stronger at the equator,
weaker at the poles. The second leaves degree 2 out and shows the anomalies.
Writes acceleration_map_from_2.png and acceleration_map_from_3.png.

    python examples/acceleration_map.py [--out DIR] [--quick]
"""

import argparse
import subprocess
import sys
import time
from importlib.resources import files
from pathlib import Path


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=Path("."), help="folder for the pictures")
    parser.add_argument("--quick", action="store_true", help="a 10° grid instead of 1°")
    args = parser.parse_args()
    began = time.perf_counter()
    args.out.mkdir(parents=True, exist_ok=True)
    model = files("velmaris_harmonics") / "examples" / "egm96_degree4.gfc"
    for from_degree in (2, 3):
        out = args.out / f"acceleration_map_from_{from_degree}.png"
        command = [sys.executable, "-m", "velmaris_harmonics", "map", str(model), "--degree", "4",
                   "--altitude", "400", "--from-degree", str(from_degree), "--out", str(out)]
        if args.quick:
            command += ["--step", "10"]
        subprocess.run(command, check=True)
    print(f"both maps in {time.perf_counter() - began:.1f} s")


if __name__ == "__main__":
    main()
