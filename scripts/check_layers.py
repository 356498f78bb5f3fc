"""The include rules of the C++ code: each folder of src/ may include only the
folders ALLOWED names for it.

    python3 scripts/check_layers.py [SRC_DIR]

Every quoted #include of a file under SRC_DIR (src/ by default) is resolved
as the compiler resolves it: beside the including file, then from each
library's include root (src/harmonics, src/function, src/module). The
included file's folder must be in the including folder's row of ALLOWED; a
folder missing from the table, and an include found nowhere under SRC_DIR,
are errors too, so a new folder arrives with its row. Prints one line per
broken rule and exits with 1 when there is any.
"""

import re
import sys
from pathlib import Path

# Folder -> the folders its files may include (its own among them). The field
# library's layers only downward: fitted -> evaluation -> recursion -> jets ->
# registers. The toolkit's side sees the field library through its evaluation
# face, the fitted potential and its lane arrays alone, and the mirror of the toolkit's binary
# interface (function/asset_abi) sees only the lane arrays its records hold.
REGISTERS = "harmonics/registers"
JETS = "harmonics/jets"
RECURSION = "harmonics/recursion"
EVALUATION = "harmonics/evaluation"
FITTED = "harmonics/fitted"
ASSET_ABI = "function/asset_abi"
FUNCTION = "function"
MODULE = "module"

ALLOWED = {
    REGISTERS: {REGISTERS},
    JETS: {JETS, REGISTERS},
    RECURSION: {RECURSION, JETS, REGISTERS},
    EVALUATION: {EVALUATION, RECURSION, JETS, REGISTERS},
    FITTED: {FITTED, EVALUATION, RECURSION, JETS, REGISTERS},
    ASSET_ABI: {ASSET_ABI, REGISTERS},
    FUNCTION: {FUNCTION, ASSET_ABI, FITTED, EVALUATION, REGISTERS},
    MODULE: {MODULE, FUNCTION, ASSET_ABI, EVALUATION},
}

# Where the build looks for a quoted include after the including file's own
# folder: each library's include root.
INCLUDE_ROOTS = ("harmonics", "function", "module")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SOURCE_SUFFIXES = {".hpp", ".cpp", ".h", ".cc"}


def folder_of(path, src):
    return path.parent.relative_to(src).as_posix()


def resolve(name, including, src):
    """The file an include names, or None where none of the places has it."""
    for base in (including.parent, *(src / root for root in INCLUDE_ROOTS)):
        candidate = base / name
        if candidate.is_file():
            return candidate.resolve()
    return None


def broken_rules(src):
    """One message per include that breaks a rule, in file order."""
    src = src.resolve()
    problems = []
    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        folder = folder_of(path, src)
        where = path.relative_to(src).as_posix()
        if folder not in ALLOWED:
            problems.append(f"{where}: folder {folder} has no row in ALLOWED")
            continue
        for name in INCLUDE.findall(path.read_text()):
            target = resolve(name, path, src)
            if target is None:
                problems.append(f'{where}: includes "{name}", which is nowhere under src')
                continue
            target_folder = folder_of(target, src)
            if target_folder not in ALLOWED[folder]:
                problems.append(f'{where}: includes "{name}" from {target_folder}, '
                                f"which {folder} may not include")
    return problems


def main(argv):
    src = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent / "src"
    problems = broken_rules(src)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"include rules kept in {src}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
