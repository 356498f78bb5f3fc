"""Helpers that the Python test trees share: coefficient sets and points, the
independent reference of the field, comparisons, ASSET dynamics, fresh
interpreters. pytest finds this package through pyproject.toml's pythonpath;
scripts that run outside pytest put tests/ on PYTHONPATH."""
