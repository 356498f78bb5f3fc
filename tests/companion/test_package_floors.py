"""The companion's rooms stand on floors: a room imports only rooms on lower floors.

Read from the installed package's source, so the rule holds for what users
run. Every import counts, also one made inside a function. The public modules
(``__init__``, ``dask``, ``__main__``) stand above every room and may import
any of them; no room imports a public module.
"""

import ast
from pathlib import Path

import pytest

import velmaris_harmonics

pytestmark = pytest.mark.numpy_only

PACKAGE = Path(velmaris_harmonics.__file__).parent
NAME = "velmaris_harmonics"

# The floor of each room. A room missing from the package is skipped; a room of
# the package missing here fails: give it its floor.
FLOORS = {
    "_common": 0,   # warnings, errors, ASSET imported on first use, cores, public names
    "_models": 1,   # model files and GravityModel
    "_frames": 1,   # rotations and their matrices
    "_fields": 2,   # the field as ASSET functions
    "_grid": 3,     # surfaces fitted to the field
    "_fitted": 3,   # the fitted field's file and its model's identity
    "_studies": 3,  # many solves: Dask cases, failures, threads
    "_map": 4,      # the map of the field
}
PUBLIC_MODULES = {"__init__", "__main__", "dask"}


def rooms():
    return sorted(p.name for p in PACKAGE.iterdir() if p.is_dir() and p.name.startswith("_") and p.name != "__pycache__")


def imported_modules(path, room_package):
    """The absolute names of the package's modules that ``path`` imports (relative imports resolved)."""
    names = set()
    for node in ast.walk(ast.parse(path.read_text(encoding="utf-8"), filename=str(path))):
        if isinstance(node, ast.Import):
            names.update(alias.name for alias in node.names)
        elif isinstance(node, ast.ImportFrom):
            if node.level:
                base = room_package.split(".")
                base = base[:len(base) - node.level + 1]
                module = ".".join(base + ([node.module] if node.module else []))
            else:
                module = node.module
            names.add(module)
            names.update(f"{module}.{alias.name}" for alias in node.names)  # `from . import x` imports x
    return {name for name in names if name == NAME or name.startswith(NAME + ".")}


def target(name):
    """The room (or public module) an absolute name of the package lands in; None for the package itself."""
    parts = name.split(".")
    return parts[1] if len(parts) > 1 else None


def room_imports(room):
    """(module file, the rooms and public modules it imports) of each module of ``room``."""
    for path in sorted((PACKAGE / room).glob("*.py")):
        targets = {target(name) for name in imported_modules(path, f"{NAME}.{room}")}
        yield path.relative_to(PACKAGE), targets - {room}


def test_every_room_has_a_floor():
    assert rooms(), "the package has rooms"
    assert not set(rooms()) - set(FLOORS), "give each new room its floor in FLOORS"


@pytest.mark.parametrize("room", [room for room in FLOORS])
def test_a_room_imports_only_rooms_below_it(room):
    if not (PACKAGE / room).is_dir():
        pytest.skip(f"{room} is not in this package")
    for path, targets in room_imports(room):
        assert None not in targets, f"{path} imports the package itself, a public module"
        assert not targets & PUBLIC_MODULES, f"{path} imports the public modules {targets & PUBLIC_MODULES}"
        above = {other for other in targets if FLOORS.get(other, FLOORS[room]) >= FLOORS[room]}
        assert not above, f"{path} (floor {FLOORS[room]}) imports {sorted(above)}, not on a lower floor"
        unknown = targets - set(FLOORS)
        assert not unknown, f"{path} imports {sorted(unknown)}, which are no rooms"


def test_the_package_folder_holds_only_its_public_modules():
    assert {p.stem for p in PACKAGE.glob("*.py")} == PUBLIC_MODULES


@pytest.mark.parametrize("source, room_package, expected", [
    ("from .._common.warnings import warn\nfrom .model import GravityModel\n", "velmaris_harmonics._models",
     {"velmaris_harmonics._common.warnings", "velmaris_harmonics._common.warnings.warn",
      "velmaris_harmonics._models.model", "velmaris_harmonics._models.model.GravityModel"}),
    ("def f():\n    from .. import dask\n    import velmaris_harmonics._map.field_map\nimport numpy\n",
     "velmaris_harmonics._studies",
     {"velmaris_harmonics", "velmaris_harmonics.dask", "velmaris_harmonics._map.field_map"}),
])
def test_imports_are_read_as_the_interpreter_resolves_them(tmp_path, source, room_package, expected):
    path = tmp_path / "module.py"
    path.write_text(source)
    assert imported_modules(path, room_package) == expected
