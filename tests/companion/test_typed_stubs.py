"""Types shipped in the wheel: the extension's stub agrees with the module, and the companion is typed inline."""

import ast
import inspect
import re
import typing
from pathlib import Path

import pytest

from helpers.platforms import require_asset

require_asset()

import asset_asrl.VectorFunctions
import numpy as np
import pytest

import velmaris_harmonics as vh
import velmaris_harmonics_native as native

try:
    import velmaris_harmonics.dask as vh_dask
    PUBLIC_MODULES = (vh, vh_dask)
except ImportError:  # no Dask here: the package alone
    PUBLIC_MODULES = (vh,)

EXTENSION_STUB = Path(native.__file__).parent / "velmaris_harmonics_native-stubs" / "__init__.pyi"


def stub_tree(path):
    return ast.parse(path.read_text(), filename=str(path))


def test_extension_stub_follows_the_generated_signature():
    """Same names, positional only, the same class returned, for each function; and the module
    declares nothing the stub leaves out."""
    tree = stub_tree(EXTENSION_STUB)
    functions = [node for node in tree.body if isinstance(node, ast.FunctionDef)]
    assert [f.name for f in functions] == ["acceleration_function", "fitted_acceleration_function"]
    for function in functions:
        generated = getattr(native, function.name).__doc__.splitlines()[0]
        generated_names = re.findall(r"(\w+): ", generated)
        assert [a.arg for a in function.args.posonlyargs] == generated_names, function.name
        assert not function.args.args and not function.args.kwonlyargs
        assert generated.endswith(", /) -> asset.VectorFunctions.VectorFunction")
        assert ast.unparse(function.returns) == "asset_asrl.VectorFunctions.VectorFunction"
    assert asset_asrl.VectorFunctions.VectorFunction.__module__ == "asset.VectorFunctions"
    declared = {f.name for f in functions} | {node.target.id for node in tree.body
                                              if isinstance(node, ast.AnnAssign)}
    assert declared == {name for name in dir(native) if not name.startswith("_")} | {"__version__"}


def public_functions():
    """(label, function) of every public function, and of every method the package defines on a public class."""
    for module in PUBLIC_MODULES:
        for name in module.__all__:
            value = getattr(module, name)
            if inspect.isfunction(value):
                yield f"{module.__name__}.{name}", value
            elif inspect.isclass(value):
                for member_name, member in vars(value).items():
                    if isinstance(member, (classmethod, staticmethod)):
                        member = member.__func__
                    elif isinstance(member, property):
                        member = member.fget
                    defined_here = inspect.isfunction(member) and member.__module__.startswith("velmaris_harmonics")
                    if defined_here and (not member_name.startswith("_") or member_name == "__init__"):
                        yield f"{module.__name__}.{name}.{member_name}", member


PUBLIC_FUNCTIONS = dict(public_functions())


def test_public_api_is_typed_inline_and_its_annotations_resolve():
    """Every parameter and every return is annotated in the code, and each annotation names a real type."""
    assert "velmaris_harmonics.load_icgem" in PUBLIC_FUNCTIONS
    assert "velmaris_harmonics.Rotation.matrix_expression" in PUBLIC_FUNCTIONS
    assert "velmaris_harmonics.dask.map_cases" in PUBLIC_FUNCTIONS or len(PUBLIC_MODULES) == 1
    for label, function in PUBLIC_FUNCTIONS.items():
        signature = inspect.signature(function)
        unannotated = [name for name, parameter in signature.parameters.items()
                       if name not in ("self", "cls") and parameter.annotation is inspect.Parameter.empty]
        assert not unannotated, label
        assert signature.return_annotation is not inspect.Signature.empty, label
        hints = typing.get_type_hints(function)
        assert set(hints) == set(signature.parameters) - {"self", "cls"} | {"return"}, label


@pytest.mark.parametrize("name", ["nondimensional_acceleration", "perturbing_acceleration", "inertial_acceleration"])
def test_builders_are_typed_as_asset_vector_functions(name):
    assert typing.get_type_hints(getattr(vh, name))["return"] is asset_asrl.VectorFunctions.VectorFunction


def test_model_fields_are_typed():
    hints = typing.get_type_hints(vh.GravityModel)
    assert (hints["gm"], hints["max_degree"], hints["C"]) == (float, int, np.ndarray)


def test_only_the_extension_has_a_stub():
    """The companion is typed in its code; a stub beside it would hide that code from type checkers."""
    package = Path(vh.__file__).parent
    assert not list(package.rglob("*.pyi"))
    assert EXTENSION_STUB.is_file()


def test_companion_is_marked_typed():
    assert (Path(vh.__file__).parent / "py.typed").is_file()
