"""Writes synthetic_moon_30.tab, package data of velmaris_harmonics: a made-up lunar gravity field to degree 30.

It stands in for a published GRAIL field in the examples: the Moon's GM and
the 1738 km reference radius of the GRAIL SHADR tables, GRAIL's degree-2
terms, and random coefficients of the size the Moon's field has above them
(Kaula's rule for the Moon, 2.5e-4 / n²). It is no model of the Moon: its
anomalies are random. The format is the PDS SHADR table that GRAIL's fields
(GRGM1200A, GL0900D) are published in, read by ``velmaris_harmonics.load_shadr``.

    python examples/make_synthetic_moon.py [--out PATH]   # by default rewrites the shipped file, byte for byte
"""

import argparse
from pathlib import Path

import numpy as np

DEGREE = 30
RADIUS_KM = 1738.0
GM_KM3_S2 = 4902.800118
SEED = 1738
# Fully normalised degree-2 terms of the GRAIL fields (rounded).
DEGREE_TWO = {(2, 0): (-9.0881e-05, 0.0), (2, 1): (0.0, 0.0), (2, 2): (3.4673e-05, 0.0)}
OUT = Path(__file__).resolve().parents[1] / "python" / "velmaris_harmonics" / "examples" / f"synthetic_moon_{DEGREE}.tab"


def coefficients():
    """{(n, m): (C, S)} for degrees 2 to DEGREE."""
    rng = np.random.default_rng(SEED)
    table = dict(DEGREE_TWO)
    for n in range(3, DEGREE + 1):
        for m in range(n + 1):
            c, s = rng.normal(scale=2.5e-4 / n**2, size=2)
            table[n, m] = (c, 0.0 if m == 0 else s)
    return table


def shadr_text(table):
    """The header record, then one record per (n, m), fixed-width as the PDS tables are."""
    header = [f"{RADIUS_KM:.16E}", f"{GM_KM3_S2:.16E}", f"{1e-4:.16E}", f"{DEGREE:5d}", f"{DEGREE:5d}",
              f"{1:5d}", f"{0.0:.16E}", f"{0.0:.16E}"]
    lines = [",".join(f"{field:>24}" for field in header)]
    for (n, m), (c, s) in sorted(table.items()):
        lines.append(f"{n:5d},{m:5d},{c:24.16E},{s:24.16E},{0.0:24.16E},{0.0:24.16E}")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=OUT, help=f"file to write (default the package's {OUT.name})")
    out = parser.parse_args().out
    out.write_text(shadr_text(coefficients()))
    print(f"wrote {out}")


if __name__ == "__main__":
    main()
