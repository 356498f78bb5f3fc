"""What the extension module says of itself, read the same way beside the
stand-in and beside the real asset_asrl: its function's parameters (named,
positional only), the numpydoc texts of the function and of the module, and
its version, which is the package's."""

import re
import tomllib
from pathlib import Path

PYPROJECT = Path(__file__).resolve().parents[2] / "pyproject.toml"
PARAMETERS = ["C", "S", "degree", "order"]


def package_version():
    """The version pyproject.toml gives the package."""
    return tomllib.loads(PYPROJECT.read_text())["project"]["version"]


def signature_line(function):
    """The first line of the docstring: the binding layer's signature."""
    return function.__doc__.splitlines()[0]


def parameter_names(line):
    """The parameter names of a signature line, in order."""
    inside = line[line.index("(") + 1:line.rindex(")")]
    return re.findall(r"(\w+): ", inside)


def numpydoc_sections(text):
    """Section title -> the lines under it, for every title underlined with
    dashes of its own length."""
    lines = text.splitlines()
    sections, current = {}, None
    for i, line in enumerate(lines):
        underline = lines[i + 1] if i + 1 < len(lines) else ""
        if line.strip() and underline.strip() == "-" * len(line.strip()):
            current = sections.setdefault(line.strip(), [])
        elif current is not None and not re.fullmatch(r"-+", line.strip()):
            current.append(line)
    return sections


def entries(section_lines):
    """The names of a section's entries: its unindented 'name : type' lines."""
    return [m.group(1) for line in section_lines
            if (m := re.match(r"^(\w+) : ", line))]
