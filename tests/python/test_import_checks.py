"""The checks run while the module is imported, each in a fresh interpreter
whose path decides which asset_asrl it sees."""

import shutil

import pytest

from helpers.fresh_interpreter import run_fresh

WRONG_VERSION = "velmaris-harmonics-native requires the asset_asrl 0.5.1 pip wheel"
ABI_MISMATCH = ("ASSET ABI mismatch: build with the pinned ASSET headers and matching "
                "Clang/pybind11 settings")

IMPORT = """
import importlib.metadata
report["metadata_version"] = importlib.metadata.version("asset_asrl")
import velmaris_harmonics_native
"""


def shadow(root, version, package_init=None):
    """A directory that, first on the path, stands for an installed asset_asrl
    of `version`; with `package_init`, also its package."""
    info = root / f"asset_asrl-{version}.dist-info"
    info.mkdir(parents=True)
    (info / "METADATA").write_text(
        f"Metadata-Version: 2.1\nName: asset_asrl\nVersion: {version}\n")
    if package_init is not None:
        (root / "asset_asrl").mkdir()
        (root / "asset_asrl" / "__init__.py").write_text(package_init)
    return root


def assert_import_error(outcome, message):
    error = outcome["error"]
    assert error is not None, "the import succeeded"
    assert error["type"] == "ImportError", error
    assert error["message"] == message
    assert not outcome["native_imported"]


def assert_not_chained(error):
    assert error["cause"] is None and error["context"] is None


def assert_chained_to(error, kind, message=None, raised_in_python=True):
    assert error["cause"] is not None, "no cause"
    assert error["cause"]["type"] == kind
    if message is not None:
        assert error["cause"]["message"] == message
    assert error["cause_is_context"], "the cause is not also the context"
    # A cause raised by Python code keeps the traceback it had.
    assert error["cause"]["has_traceback"] == raised_in_python


@pytest.mark.parametrize("version", ["0.5.0", "0.5.2", "0.5.10", "0.5.1rc1", "0.5.1.post1"])
def test_other_versions_are_refused_before_asset_is_imported(tmp_path, version):
    outcome = run_fresh(IMPORT, path=[shadow(tmp_path / "shadow", version)], cwd=tmp_path)
    # The shadow really is what importlib.metadata reports.
    assert outcome["report"]["metadata_version"] == version
    assert_import_error(outcome, WRONG_VERSION)
    assert_not_chained(outcome["error"])
    assert not outcome["asset_imported"]


def test_missing_distribution_is_chained_to_package_not_found(tmp_path, installed_extension):
    # Only the extension, without site-packages: no asset_asrl anywhere.
    alone = tmp_path / "alone"
    alone.mkdir()
    shutil.copy2(installed_extension, alone / installed_extension.name)
    outcome = run_fresh("import velmaris_harmonics_native", path=[alone], cwd=tmp_path,
                        no_site=True)
    assert_import_error(outcome, "initialization failed")
    assert_chained_to(outcome["error"], "importlib.metadata.PackageNotFoundError")
    assert not outcome["asset_imported"]


def test_extension_alone_is_importable_without_site(tmp_path, installed_extension):
    # Guards the test above: once the installed packages are on the path, the
    # same isolated interpreter imports the copied module, so the failure above
    # comes from the missing distribution and nothing else.
    alone = tmp_path / "alone"
    alone.mkdir()
    shutil.copy2(installed_extension, alone / installed_extension.name)
    site = installed_extension.parent
    outcome = run_fresh("import velmaris_harmonics_native", path=[alone, site],
                        cwd=tmp_path, no_site=True)
    assert outcome["error"] is None, outcome["error"]


def test_package_that_fails_to_import_is_the_cause(tmp_path):
    root = shadow(tmp_path / "shadow", "0.5.1", package_init='raise RuntimeError("boom")\n')
    outcome = run_fresh(IMPORT, path=[root], cwd=tmp_path)
    assert outcome["report"]["metadata_version"] == "0.5.1"
    assert_import_error(outcome, "initialization failed")
    assert_chained_to(outcome["error"], "RuntimeError", "boom")


def test_package_that_is_missing_its_modules_is_the_cause(tmp_path):
    root = shadow(tmp_path / "shadow", "0.5.1", package_init="from ._asset import nothing\n")
    outcome = run_fresh(IMPORT, path=[root], cwd=tmp_path)
    assert_import_error(outcome, "initialization failed")
    assert_chained_to(outcome["error"], "ModuleNotFoundError")


@pytest.mark.parametrize("asset_first", [True, False], ids=["asset-first", "module-first"])
def test_asset_with_another_registry_is_an_abi_mismatch(tmp_path, variant_site, asset_first):
    snippet = """
    import asset_asrl
    report["asset_file"] = asset_asrl.__file__
    """ if asset_first else ""
    snippet += """
    try:
        import velmaris_harmonics_native
    finally:
        import asset_asrl
        report["asset_file"] = asset_asrl.__file__
    """
    outcome = run_fresh(snippet, path=[variant_site], cwd=tmp_path)
    assert outcome["report"]["asset_file"].startswith(str(variant_site))
    assert_import_error(outcome, ABI_MISMATCH)
    assert_not_chained(outcome["error"])
    assert outcome["asset_imported"]


def test_metadata_module_that_cannot_be_imported_is_the_cause(tmp_path):
    snippet = """
    import sys
    sys.modules["importlib.metadata"] = None
    import velmaris_harmonics_native
    """
    outcome = run_fresh(snippet, cwd=tmp_path)
    assert_import_error(outcome, "initialization failed")
    # The import system refuses it in C, so the cause has no traceback.
    assert_chained_to(outcome["error"], "ModuleNotFoundError", raised_in_python=False)
    assert not outcome["asset_imported"]


# The version text is compared byte for byte, with no normalisation; bytes
# and bytearray results are read as their bytes.
PATCHED_VERSION = """
import importlib.metadata
calls = []
def version(*args, **kwargs):
    calls.append([list(args), kwargs])
    {body}
importlib.metadata.version = version
try:
    import velmaris_harmonics_native
    report["asset_version"] = velmaris_harmonics_native.asset_version
finally:
    report["calls"] = calls
"""


@pytest.mark.parametrize("result", ['b"0.5.1"', 'bytearray(b"0.5.1")', 'str("0.5.1")'])
def test_version_read_as_bytes_passes(tmp_path, result):
    outcome = run_fresh(PATCHED_VERSION.format(body=f"return {result}"), cwd=tmp_path)
    assert outcome["error"] is None, outcome["error"]
    assert outcome["report"]["calls"] == [[["asset_asrl"], {}]]
    assert outcome["report"]["asset_version"] == "0.5.1"


@pytest.mark.parametrize("result", ['"0.5.1 "', '" 0.5.1"', '"0.5.1\\n"', '"0.5.1\\0"',
                                    '"v0.5.1"', '"0.5.01"', '"0.5"', '""', 'b"0.5.1.0"'])
def test_near_miss_versions_are_refused(tmp_path, result):
    outcome = run_fresh(PATCHED_VERSION.format(body=f"return {result}"), cwd=tmp_path)
    assert_import_error(outcome, WRONG_VERSION)
    assert_not_chained(outcome["error"])
    assert not outcome["asset_imported"]


@pytest.mark.parametrize("result", ["501", "None", "[0, 5, 1]"])
def test_version_that_is_not_text_is_a_conversion_failure(tmp_path, result):
    outcome = run_fresh(PATCHED_VERSION.format(body=f"return {result}"), cwd=tmp_path)
    error = outcome["error"]
    assert error is not None and error["type"] == "ImportError", error
    assert error["message"].startswith("Unable to cast Python instance of type")
    assert_not_chained(error)
    assert not outcome["asset_imported"]


def test_version_that_raises_is_the_cause(tmp_path):
    outcome = run_fresh(PATCHED_VERSION.format(body='raise OSError("unreadable metadata")'),
                        cwd=tmp_path)
    assert_import_error(outcome, "initialization failed")
    assert_chained_to(outcome["error"], "OSError", "unreadable metadata")
    assert not outcome["asset_imported"]
