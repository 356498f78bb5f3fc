#!/usr/bin/env bash
# Builds the asset_asrl stand-in (plus a variant of it built with another
# type-registry key), then installs it with the product's wheel (make wheel)
# into the stand-in test environments: .venv (NumPy 2) and .venv-numpy1
# (NumPy 1.26).
set -euo pipefail
cd "$(dirname "$0")/.."

python=.venv/bin/python
wheels=build-python/wheels
rm -rf "$wheels/standin" "$wheels/standin-variant"
mkdir -p "$wheels/standin" "$wheels/standin-variant"

build_wheel() {  # source dir, output dir, build dir, extra config settings...
  local source=$1 out=$2 dir=$3
  shift 3
  "$python" -m pip wheel --quiet --disable-pip-version-check --no-build-isolation --no-deps \
    -w "$out" -C build-dir="$PWD/$dir" "$@" "$source"
}

echo "==> Building the asset_asrl stand-in and its variant"
build_wheel ./standin "$wheels/standin" build-python/standin
build_wheel ./standin "$wheels/standin-variant" build-python/standin-variant \
  -C cmake.define.ASSET_STANDIN_OTHER_REGISTRY=ON

if [ ! -x .venv-numpy1/bin/python ]; then
  python3 -m venv .venv-numpy1
fi
.venv-numpy1/bin/python -m pip install --quiet --disable-pip-version-check "numpy==1.26.*" pytest

for venv in .venv .venv-numpy1; do
  "$venv/bin/python" -m pip install --quiet --disable-pip-version-check --no-deps \
    --force-reinstall "$wheels"/product/*.whl "$wheels"/standin/*.whl
done

# The variant is never installed; tests put it first on the path when they need it.
rm -rf build-python/standin-variant-site
"$python" -m pip install --quiet --disable-pip-version-check --no-deps \
  --target build-python/standin-variant-site "$wheels"/standin-variant/*.whl
