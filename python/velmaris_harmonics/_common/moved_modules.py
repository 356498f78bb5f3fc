"""The package's former flat module paths, imported as the rooms that now hold them.

A pickle names the module of each class it holds. The public classes name
``velmaris_harmonics`` itself, but the objects they hold do not (an
IAURotation holds its angles, a SpiceRotation its CubicTable), and a
CaseFailure pickled by an older release may name its own module. So that such
pickles still load, importing a former path imports its new module.
"""

from __future__ import annotations

import importlib
import importlib.abc
import importlib.machinery
import sys

# The former module (under the package) and the module that holds its code now.
MOVED_MODULES = {
    "_asset_imports": "_common.asset_imports", "_errors": "_common.errors", "_warnings": "_common.warnings",
    "_coefficient_table": "_models.coefficient_table", "_file_lines": "_models.file_lines",
    "_file_numbers": "_models.file_numbers", "_icgem": "_models.icgem", "_icgem_header": "_models.icgem_header",
    "_missing_records": "_models.missing_records", "_model": "_models.model",
    "_model_files": "_models.model_files", "_model_reader": "_models.model_reader",
    "_normalisation": "_models.normalisation", "_numerical_range": "_models.numerical_range",
    "_requested_degree": "_models.requested_degree", "_shadr": "_models.shadr",
    "_cubic_table": "_frames.cubic_table", "_fixed_rotation": "_frames.fixed_rotation",
    "_iau_rotation": "_frames.iau_rotation", "_rotation": "_frames.rotation",
    "_rotation_matrices": "_frames.rotation_matrices", "_spice_frames": "_frames.spice_frames",
    "_spice_rotation": "_frames.spice_rotation", "_uniform_rotation": "_frames.uniform_rotation",
    "_function_arguments": "_fields.function_arguments", "_functions": "_fields.functions",
    "_inertial_functions": "_fields.inertial_functions",
    "_case_failure": "_studies.case_failure", "_case_functions": "_studies.case_functions",
    "_solve_threads": "_studies.solve_threads",
    "_field_map": "_map.field_map", "_map_progress": "_map.map_progress",
}


class _MovedModuleFinder(importlib.abc.MetaPathFinder, importlib.abc.Loader):
    """Finds a former path of ``package``; loading it puts the new module in its place in sys.modules."""

    def __init__(self, package: str) -> None:
        self._package = package

    def find_spec(self, fullname, path=None, target=None):
        package, _, name = fullname.rpartition(".")
        if package != self._package or name not in MOVED_MODULES:
            return None
        return importlib.machinery.ModuleSpec(fullname, self)

    def create_module(self, spec):
        return None  # a placeholder; exec_module replaces it

    def exec_module(self, module):
        name = module.__name__.rpartition(".")[2]
        # The import system returns whatever sys.modules holds under the name once this returns.
        sys.modules[module.__name__] = importlib.import_module(f"{self._package}.{MOVED_MODULES[name]}")


def find_moved_modules(package: str) -> None:
    """Lets ``import package._former_name`` import the module's new place, once per process."""
    if not any(isinstance(finder, _MovedModuleFinder) for finder in sys.meta_path):
        sys.meta_path.append(_MovedModuleFinder(package))
