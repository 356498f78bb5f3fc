#!/usr/bin/env bash
# Builds the product's binary wheel: compiled for x86-64-v3 where the
# system's Eigen is hidden (scripts/without-system-eigen.sh; Eigen comes from
# the cmeel-eigen package of .venv), then repaired by auditwheel for the
# manylinux tag of asset_asrl 0.5.1's own wheel. The result goes to dist/ and
# is the one wheel that every test environment installs
# (build-python/wheels/product). The compiler's progress is shown; the full
# build log stays in build-python/product-wheel.log.
set -euo pipefail
cd "$(dirname "$0")/.."

python=.venv/bin/python
plat=manylinux_2_31_x86_64
out=build-python/wheels/product
raw=build-python/wheels/unrepaired
log=build-python/product-wheel.log

if [ ! -x .venv/bin/auditwheel ]; then
  echo "auditwheel is not in .venv: run 'make deps' (scripts/install-deps.sh) first." >&2
  exit 1
fi
cxx=${CXX:-c++}
if ! command -v "$cxx" >/dev/null; then
  echo "No C++ compiler ($cxx): install one (apt install g++), or set CXX." >&2
  exit 1
fi
if ! echo 'int main() {}' | "$cxx" -march=x86-64-v3 -x c++ -o /dev/null - 2>/dev/null; then
  echo "$cxx cannot build for x86-64-v3 (-march=x86-64-v3): the wheel needs GCC 11," \
       "Clang 12 or newer (set CXX to such a compiler)." >&2
  exit 1
fi

# Where no mount namespace can hide the system's Eigen, the wheel still
# builds (make check-wheel then fails: its log shows nothing hidden).
hide=(bash scripts/without-system-eigen.sh --report)
if ! bash scripts/without-system-eigen.sh true; then
  echo "Building with the system's Eigen visible." >&2
  hide=()
fi

rm -rf "$out" "$raw"
mkdir -p "$out" "$raw" dist
echo "==> Building the velmaris_harmonics_native wheel"
if ! "${hide[@]}" "$python" -m pip wheel -v --disable-pip-version-check --no-build-isolation \
    --no-deps -w "$raw" -C build-dir="$PWD/build-python/product" . 2>&1 |
    tee "$log" | { grep --line-buffered -E '^ *\[[0-9]+/[0-9]+\]|System Eigen |-- Eigen ' || true; }; then
  tail -n 60 "$log"
  echo "The wheel did not build; the full log is $log" >&2
  exit 1
fi

echo "==> Repairing it for $plat"
rm -f dist/velmaris_harmonics_native-*.whl
PATH="$PWD/.venv/bin:$PATH" .venv/bin/auditwheel repair --plat "$plat" -w dist "$raw"/*.whl
cp dist/velmaris_harmonics_native-*-"$plat".whl "$out"/
