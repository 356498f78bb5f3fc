"""The typed stubs shipped in the wheel agree with the module and the companion at run time."""

import ast
import inspect
import re
from pathlib import Path

import pytest

from helpers.platforms import require_asset

require_asset()

import asset_asrl.VectorFunctions
import velmaris_harmonics as vh
import velmaris_harmonics_native as native

EXTENSION_STUB = Path(native.__file__).parent / "velmaris_harmonics_native-stubs" / "__init__.pyi"
COMPANION_STUB = Path(vh.__file__).with_suffix(".pyi")


def stub_tree(path):
    return ast.parse(path.read_text(), filename=str(path))


def test_extension_stub_follows_the_generated_signature():
    """Same names, positional only, the same class returned; and the module
    declares nothing the stub leaves out."""
    tree = stub_tree(EXTENSION_STUB)
    (function,) = [node for node in tree.body if isinstance(node, ast.FunctionDef)]
    generated = native.acceleration_function.__doc__.splitlines()[0]
    generated_names = re.findall(r"(arg\d): ", generated)
    assert [a.arg for a in function.args.posonlyargs] == generated_names
    assert not function.args.args and not function.args.kwonlyargs
    assert generated.endswith("-> asset.VectorFunctions.VectorFunction")
    assert ast.unparse(function.returns) == "asset_asrl.VectorFunctions.VectorFunction"
    assert asset_asrl.VectorFunctions.VectorFunction.__module__ == "asset.VectorFunctions"
    declared = {function.name} | {node.target.id for node in tree.body if isinstance(node, ast.AnnAssign)}
    assert declared == {name for name in dir(native) if not name.startswith("_")}


def test_companion_stub_matches_the_runtime_signatures():
    tree = stub_tree(COMPANION_STUB)
    functions = {node.name: node for node in tree.body if isinstance(node, ast.FunctionDef)}
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}
    constants = {node.target.id for node in tree.body if isinstance(node, ast.AnnAssign)}
    assert set(functions) | set(classes) | constants == set(vh.__all__)
    for name, node in functions.items():
        assert parameters(node) == runtime_parameters(getattr(vh, name)), name
    init = next(n for n in classes["GravityModel"].body if isinstance(n, ast.FunctionDef) and n.name == "__init__")
    assert parameters(init)[1:] == runtime_parameters(vh.GravityModel)


def parameters(function):
    """(name, has a default, keyword only) of each parameter of a stub function."""
    arguments = function.args.args
    with_default = len(arguments) - len(function.args.defaults)
    keyword_only = [(a.arg, default is not None, True)
                    for a, default in zip(function.args.kwonlyargs, function.args.kw_defaults)]
    return [(a.arg, i >= with_default, False) for i, a in enumerate(arguments)] + keyword_only


def runtime_parameters(callable_):
    return [(p.name, p.default is not inspect.Parameter.empty, p.kind is inspect.Parameter.KEYWORD_ONLY)
            for p in inspect.signature(callable_).parameters.values()]


def test_companion_is_marked_typed():
    assert (Path(vh.__file__).parent / "py.typed").is_file()
