"""Command line: python -m velmaris_harmonics map MODEL --degree N --altitude H [--out map.png]."""

from __future__ import annotations

import argparse
import sys

from .errors import ModelFileError
from .field_map import draw_map
from .model_files import load_model


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m velmaris_harmonics")
    commands = parser.add_subparsers(dest="command", required=True)
    map_command = commands.add_parser(
        "map", help="PNG map of the radial perturbing acceleration over longitude and latitude")
    map_command.add_argument("model", help="an ICGEM .gfc file or a PDS SHADR table")
    map_command.add_argument("--degree", type=int, required=True, help="highest degree to use")
    map_command.add_argument("--altitude", type=float, required=True,
                             help="height above the model's reference radius, km")
    map_command.add_argument("--out", default="map.png", help="PNG file to write (default map.png)")
    map_command.add_argument("--step", type=float, default=1.0, help="grid spacing, degrees (default 1)")
    arguments = parser.parse_args(argv)
    try:
        model = load_model(arguments.model, max_degree=arguments.degree)
        draw_map(model, arguments.degree, arguments.altitude * 1000.0, arguments.out, arguments.step)
    except (OSError, ModelFileError, ValueError) as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    print(f"wrote {arguments.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
