"""The module's own texts beside the stand-in: the function's named,
positional-only parameters, its numpydoc docstring, the module's docstring
and __version__."""

import numpy as np
import pytest

from helpers.binding_texts import (PARAMETERS, entries, numpydoc_sections, package_version,
                                   parameter_names, signature_line)


def test_parameters_are_named_and_positional_only(native):
    line = signature_line(native.acceleration_function)
    assert line.startswith("acceleration_function(")
    assert parameter_names(line) == PARAMETERS
    assert ", /)" in line


@pytest.mark.parametrize("named", [{"C": np.eye(3)}, {"order": 2}])
def test_a_parameter_passed_by_name_is_refused(native, named):
    positional = [np.eye(3), np.zeros((3, 3)), 2, 2][:4 - len(named)]
    with pytest.raises(TypeError):
        native.acceleration_function(*positional, **named)


def test_function_docstring_is_numpydoc(native):
    sections = numpydoc_sections(native.acceleration_function.__doc__)
    assert {"Parameters", "Returns", "Raises"} <= set(sections)
    assert entries(sections["Parameters"]) == PARAMETERS
    assert "asset_asrl.VectorFunctions.VectorFunction" in sections["Returns"]
    assert {"ValueError", "TypeError"} <= {line.strip() for line in sections["Raises"]}


def test_module_docstring_is_numpydoc(native):
    summary = native.__doc__.splitlines()[0]
    assert summary and summary.endswith(".")
    attributes = numpydoc_sections(native.__doc__)["Attributes"]
    assert entries(attributes) == ["asset_version", "__version__"]


def test_version_is_the_package_version(native):
    from importlib.metadata import version

    assert native.__version__ == package_version()
    assert native.__version__ == version("velmaris-harmonics-native")
