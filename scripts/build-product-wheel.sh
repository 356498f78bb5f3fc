#!/usr/bin/env bash
# Builds the product's wheel into build-python/wheels/product, showing the
# compiler's progress; the full build log stays in build-python/product-wheel.log.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build-python/wheels/product
log=build-python/product-wheel.log
rm -rf "$out"
mkdir -p "$out"
echo "==> Building the velmaris_harmonics_native wheel"
if ! .venv/bin/python -m pip wheel -v --disable-pip-version-check --no-build-isolation \
    --no-deps -w "$out" -C build-dir="$PWD/build-python/product" . 2>&1 |
    tee "$log" | { grep --line-buffered -E '^ *\[[0-9]+/[0-9]+\]' || true; }; then
  tail -n 60 "$log"
  echo "The wheel did not build; the full log is $log" >&2
  exit 1
fi
