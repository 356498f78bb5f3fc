"""The public API's docstrings: numpydoc sections on every public name, and every example runs as written.

The examples run in a fresh interpreter: they load SPICE constants and start
a Dask client, which must not leak into the other tests' process.
"""

import inspect
import json
import subprocess
import sys

import pytest

from helpers.platforms import require_asset

require_asset()

import velmaris_harmonics as vh

try:
    import velmaris_harmonics.dask as vh_dask
    PUBLIC_MODULES = (vh, vh_dask)
except ImportError:  # no Dask here: the package alone
    PUBLIC_MODULES = (vh,)

RUN_EXAMPLES = """
import doctest, json
import velmaris_harmonics as vh
try:
    import velmaris_harmonics.dask as vh_dask
    modules = (vh, vh_dask)
except ImportError:
    modules = (vh,)

finder = doctest.DocTestFinder()
runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
tests = [t for t in finder.find(vh, "velmaris_harmonics", module=False, globs={}) if t.name == "velmaris_harmonics"]
for module in modules:
    for name in module.__all__:
        tests += finder.find(getattr(module, name), f"{module.__name__}.{name}", module=False, globs={})
reports = []
for test in tests:
    if test.examples:
        result = runner.run(test, out=reports.append)
print(json.dumps({"ran": sorted(t.name for t in tests if t.examples), "failures": reports,
                  "failed": runner.failures, "attempted": runner.tries}))
"""


def public_objects():
    """(name, object) of the package, each public class and function, and the public methods of the classes."""
    yield "velmaris_harmonics", vh
    for module in PUBLIC_MODULES:
        for name in module.__all__:
            value = getattr(module, name)
            if inspect.isclass(value) or inspect.isfunction(value):
                yield f"{module.__name__}.{name}", value
            if inspect.isclass(value):
                for member_name, member in vars(value).items():
                    if isinstance(member, property):
                        continue  # numpydoc gives a property one line, as an attribute
                    member = getattr(member, "__func__", member)
                    if (inspect.isfunction(member) and not member_name.startswith("_")
                            and member.__module__.startswith("velmaris_harmonics")):
                        yield f"{module.__name__}.{name}.{member_name}", member


PUBLIC = dict(public_objects())


def test_every_example_runs():
    done = subprocess.run([sys.executable, "-c", RUN_EXAMPLES], capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    report = json.loads(done.stdout.splitlines()[-1])
    assert report["failed"] == 0, "".join(report["failures"])
    # Every top-level public name shows itself at work.
    top_level = {name for name in PUBLIC if name.count(".") == 1 or name == "velmaris_harmonics"}
    assert not top_level - set(report["ran"]), sorted(top_level - set(report["ran"]))


def section(docstring, title):
    return f"\n{title}\n{'-' * len(title)}\n" in inspect.cleandoc(docstring or "")


@pytest.mark.parametrize("name", sorted(PUBLIC))
def test_numpydoc_sections(name):
    obj = PUBLIC[name]
    doc = inspect.getdoc(obj)
    assert doc and doc.splitlines()[1:2] in ([], [""]), "a one-line summary first"
    if name.count(".") == 1 or name == "velmaris_harmonics":
        assert section(doc, "Examples"), name
    if inspect.isfunction(obj):
        signature = inspect.signature(obj)
        if set(signature.parameters) - {"self", "cls"}:
            assert section(doc, "Parameters"), name
        if signature.return_annotation not in ("None", None):
            assert section(doc, "Returns"), name
    elif inspect.isclass(obj) and not issubclass(obj, Warning) and obj is not vh.Rotation:
        assert section(doc, "Parameters"), name


@pytest.mark.parametrize("name", [n for n in sorted(PUBLIC) if n.count(".") == 1])
def test_public_names_show_their_public_module(name):
    module, _, attribute = name.rpartition(".")
    assert PUBLIC[name].__module__ == module
