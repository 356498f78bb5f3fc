#!/usr/bin/env bash
# Sets up a virtual environment without asset_asrl: NumPy, pytest and the
# product's wheel installed without its dependencies, as a user who reads
# model files without ASSET has it. The extension is in the wheel but cannot
# import there; the companion's loaders and GravityModel must still work.
#
# Usage: install-without-asset.sh VENV
set -euo pipefail
cd "$(dirname "$0")/.."

venv=$1
pip=("$venv/bin/python" -m pip install -q --disable-pip-version-check)

if [ ! -x "$venv/bin/python" ]; then
  echo "==> Creating $venv"
  python3 -m venv "$venv"
fi
stamp="$venv/.platform-installed"
if [ ! -f "$stamp" ] || [ "$0" -nt "$stamp" ]; then
  echo "==> Installing numpy and pytest into $venv (no asset_asrl)"
  "${pip[@]}" numpy pytest
  touch "$stamp"
fi
echo "==> Installing the product wheel into $venv without its dependencies"
"${pip[@]}" --no-deps --force-reinstall build-python/wheels/product/*.whl
if "$venv/bin/python" -c "import asset_asrl" 2>/dev/null; then
  echo "$venv holds asset_asrl; it must not" >&2
  exit 1
fi
