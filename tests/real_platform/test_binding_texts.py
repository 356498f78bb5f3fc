"""The module's own texts beside the real asset_asrl: the signature names
ASSET's own class after the named, positional-only parameters, the function
and the module carry their numpydoc texts, and __version__ is the package's."""

import numpy as np
import pytest

from helpers.binding_texts import (PARAMETERS, entries, numpydoc_sections, package_version,
                                   parameter_names, signature_line)


def test_signature_names_the_parameters_and_asset_class(native):
    line = signature_line(native.acceleration_function)
    assert parameter_names(line) == PARAMETERS
    assert line.endswith(", /) -> asset.VectorFunctions.VectorFunction")


def test_names_are_refused_and_positions_taken(native):
    C = np.zeros((3, 3))
    C[2, 0] = 1.0
    with pytest.raises(TypeError):
        native.acceleration_function(C=C, S=np.zeros((3, 3)), degree=2, order=0)
    assert native.acceleration_function(C, np.zeros((3, 3)), 2, 0).ORows() == 3


def test_function_and_module_docstrings_are_numpydoc(native):
    function_sections = numpydoc_sections(native.acceleration_function.__doc__)
    assert entries(function_sections["Parameters"]) == PARAMETERS
    assert {"Returns", "Raises"} <= set(function_sections)
    assert entries(numpydoc_sections(native.__doc__)["Attributes"]) == [
        "asset_version", "__version__"]


def test_version_is_the_package_version(native):
    from importlib.metadata import version

    assert native.__version__ == package_version() == version("velmaris-harmonics-native")
