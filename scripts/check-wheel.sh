#!/usr/bin/env bash
# Checks dist/'s wheel as built by scripts/build-product-wheel.sh:
# - its build log shows the system's Eigen hidden and Eigen found in the
#   cmeel-eigen package;
# - auditwheel finds it consistent with manylinux_2_31, the tag of
#   asset_asrl 0.5.1's wheel, and it bundles no library;
# - the module needs no newer glibc, libstdc++ or libgcc interface than
#   asset_asrl's extension (found in ASSET_VENV);
# - outside its AVX-512 unit the module holds no AVX-512 instruction.
#
# Usage: check-wheel.sh ASSET_VENV
set -euo pipefail
cd "$(dirname "$0")/.."

asset_venv=$1
log=build-python/product-wheel.log
plat=manylinux_2_31_x86_64
wheel=$(ls dist/velmaris_harmonics_native-*-"$plat".whl)
unpacked=build-python/wheel-check
rm -rf "$unpacked"
mkdir -p "$unpacked"
.venv/bin/python -m zipfile -e "$wheel" "$unpacked"
module=$(ls "$unpacked"/velmaris_harmonics_native*.so)
built=build-python/product/src/module/$(basename "$module")
# The link map of the build describes the shipped module only if auditwheel
# left it as the linker wrote it.
cmp "$module" "$built" || { echo "$wheel does not hold the module of $built" >&2; exit 1; }

echo "==> Eigen in the wheel's build ($log)"
grep -E 'System Eigen |-- Eigen ' "$log"
# Each place where the system keeps Eigen was either hidden and empty or absent;
# tests/wheel/test_system_eigen_hidden.py checks that judgement on both kinds of machine.
bash scripts/without-system-eigen.sh --check-log "$log"
"$asset_venv/bin/python" -m pytest -q -p no:cacheprovider tests/wheel/test_system_eigen_hidden.py
grep -q -- '-- Eigen 3\.4\.[0-9]* from .*/cmeel\.prefix/' "$log" ||
  { echo "The wheel's build did not find cmeel-eigen's Eigen" >&2; exit 1; }

echo "==> $(basename "$wheel"), $(stat -c %s "$wheel") bytes"
show=$(.venv/bin/auditwheel show "$wheel")
echo "$show" | tr '\n' ' ' | sed 's/  */ /g' | fold -s -w 100
echo
echo "$show" | tr '\n' ' ' | grep -q "consistent with the following platform tag: \"$plat\"" ||
  { echo "auditwheel does not find the wheel consistent with $plat" >&2; exit 1; }
if .venv/bin/python -m zipfile -l "$wheel" | grep -q '\.libs/'; then
  echo "The wheel bundles libraries; it must need none beyond the manylinux policy" >&2
  exit 1
fi

echo "==> Run-time library versions beside asset_asrl's"
asset_extension=$(ls "$asset_venv"/lib/python3.11/site-packages/asset.cpython-311-*.so)
.venv/bin/python scripts/check_library_versions.py "$module" "$asset_extension"

echo "==> AVX-512 instructions"
.venv/bin/python scripts/check_baseline_instructions.py "$module" "$built.map"
