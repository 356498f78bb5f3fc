"""Every helper that the Python tests share, imported as ``helpers.<module>``:
coefficient sets and points, the independent reference of the field,
comparisons, ASSET dynamics, fresh interpreters, model files and their texts,
SPICE kernels, the functions that worker processes run, and the code blocks
of pages. A test file holds tests only; each tree's conftest.py holds the
fixtures of that tree.

pytest finds this package through pyproject.toml's pythonpath; scripts that
run outside pytest put tests/ on sys.path (or PYTHONPATH). Worker processes
(spawned pools, Dask's local workers) receive the parent's sys.path and import
the functions they run from here by name."""
