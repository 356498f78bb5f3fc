"""Command line: python -m velmaris_harmonics map MODEL --degree N --altitude H [--from-degree M] [--out map.png].

MODEL is a model file or a fitted-field file (``FittedField.save``), told apart by the latter's magic bytes.
"""

from __future__ import annotations

import argparse
import math
import os
import sys

from ._common.cores import cores
from ._common.errors import FittedFieldFileError, ModelFileError
from ._fitted.field_fitting import load_fitted_field
from ._fitted.file_layout import MAGIC
from ._grid.grid_nodes import GridNodes
from ._map.field_map import draw_map
from ._map.map_progress import MapProgress
from ._models.model_files import load_model


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m velmaris_harmonics")
    commands = parser.add_subparsers(dest="command", required=True)
    map_command = commands.add_parser(
        "map", help="PNG map of the radial perturbing acceleration over longitude and latitude")
    map_command.add_argument("model", help="an ICGEM .gfc file or a PDS SHADR table, plain or gzip-compressed, "
                                           "or a fitted field's file")
    map_command.add_argument("--degree", type=int, required=True, help="highest degree to use")
    map_command.add_argument("--from-degree", type=int, default=2,
                             help="lowest degree to use (default 2); 3 leaves out J2 and shows the anomalies")
    map_command.add_argument("--altitude", type=float, required=True,
                             help="height above the model's reference radius, km")
    map_command.add_argument("--out", default="map.png", help="PNG file to write (default map.png)")
    map_command.add_argument("--step", type=float, default=1.0, help="grid spacing, degrees (default 1)")
    map_command.add_argument("--workers", type=int, default=None,
                             help="threads of the grid's synthesis (default: one per core this process may use)")
    arguments = parser.parse_args(argv)
    _check(map_command, arguments)
    try:
        if _is_fitted_file(arguments.model):
            model = load_fitted_field(arguments.model)
            if arguments.degree != model.degree:
                map_command.error(f"--degree {arguments.degree}: the fitted field {arguments.model} holds degree "
                                  f"{model.degree}")
        else:
            model = load_model(arguments.model, max_degree=arguments.degree)
    except (ModelFileError, FittedFieldFileError) as error:
        return _failed(error)
    except ValueError as error:  # a degree the file does not hold
        map_command.error(f"--degree {arguments.degree}: {error}")
    except OSError as error:
        return _failed(error)
    _check_radius(map_command, arguments.altitude, model.reference_radius)
    try:
        draw_map(model, arguments.degree, arguments.altitude * 1000.0, arguments.out, arguments.step,
                 from_degree=arguments.from_degree, threads=arguments.workers or cores(),
                 progress=MapProgress())
    except (OSError, ImportError, ValueError) as error:
        return _failed(error)
    print(f"wrote {arguments.out}")
    return 0


def _check(command, arguments):
    """Refuse, as argparse does (usage, one line, exit 2), arguments no map can have."""
    if arguments.degree < 2:
        command.error(f"--degree {arguments.degree}: the field starts at degree 2")
    if not 2 <= arguments.from_degree <= arguments.degree:
        command.error(f"--from-degree {arguments.from_degree}: must lie in 2 ... --degree ({arguments.degree})")
    try:
        GridNodes.checked(arguments.step)
    except ValueError:
        command.error(f"--step {arguments.step:g}: the grid spacing must be above 0 and at most 180 degrees, "
                      f"and divide 180 (1, 0.5, 0.25, ...)")
    if not math.isfinite(arguments.altitude):
        command.error(f"--altitude {arguments.altitude:g}: must be a finite number of km")
    if arguments.workers is not None and arguments.workers < 1:
        command.error(f"--workers {arguments.workers}: at least 1")
    folder = os.path.dirname(os.path.abspath(arguments.out))
    if not os.path.isdir(folder):
        command.error(f"--out {arguments.out}: the folder {folder} does not exist")


def _check_radius(command, altitude_km, reference_radius):
    """The map's sphere must have a positive radius; below the reference radius it is drawn with a warning."""
    radius_km = reference_radius / 1000 + altitude_km
    if radius_km <= 0:
        command.error(f"--altitude {altitude_km:g}: the map's radius, the reference radius "
                      f"{reference_radius / 1000:g} km plus the altitude, is {radius_km:g} km; it must be positive")
    if altitude_km < 0:
        print(f"warning: --altitude {altitude_km:g} puts the map inside the reference sphere, where the "
              f"series need not converge; the map shows the truncated series", file=sys.stderr)


def _is_fitted_file(path):
    """Whether ``path`` starts as a fitted-field file does (False for what cannot be read: the model
    loader then says why)."""
    try:
        with open(path, "rb") as file:
            return file.read(len(MAGIC)) == MAGIC
    except OSError:
        return False


def _failed(error):
    print(f"error: {error}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
