#!/usr/bin/env bash
# The binary wheel where nothing can build: a fresh environment (.venv-wheel)
# gets asset_asrl 0.5.1, the packages its import needs (NumPy, matplotlib,
# spiceypy) and dist/'s wheel, binaries only, with no C or C++ compiler on
# PATH, CC and CXX unset and the system's Eigen hidden. Beside it, the source
# distribution is installed by pip with build isolation (.venv-sdist: pip
# fetches the build requirements, Eigen among them, and builds where the
# system's Eigen is hidden). Both modules then evaluate the same fields, on
# the widest registers and with AVX2 forced, and every result must be the
# same to the bit. The wheel's module also runs on an emulated processor
# without AVX-512 (QEMU's Haswell, which faults on any AVX-512 instruction
# and tells the module it has none), with the same results.
set -euo pipefail
cd "$(dirname "$0")/.."

wheel_venv=.venv-wheel
sdist_venv=.venv-sdist
out=build-python/wheel-test
sdist_log=$out/sdist-install.log
rm -rf "$out" "$wheel_venv" "$sdist_venv"
mkdir -p "$out/bin"
wheel=$(ls dist/velmaris_harmonics_native-*-manylinux_*.whl)
emulated=Haswell-noTSX
if ! command -v qemu-x86_64 >/dev/null; then
  echo "qemu-x86_64 is missing: scripts/install-deps.sh --tests installs it (qemu-user)" >&2
  exit 1
fi

# PATH holds the interpreter alone.
ln -s "$(python3 -c 'import os, sys; print(os.path.realpath(sys.executable))')" "$out/bin/python3"
without_compiler=(bash scripts/without-system-eigen.sh env -u CC -u CXX PATH="$PWD/$out/bin")
pip_flags=(-q --disable-pip-version-check --only-binary :all:)

echo "==> $wheel_venv: NumPy, asset_asrl 0.5.1 and $wheel, with no compiler and no Eigen"
"${without_compiler[@]}" python3 -m venv "$wheel_venv"
"${without_compiler[@]}" "$wheel_venv/bin/python" - <<'PY'
import os, shutil, sys
found = [c for c in ("cc", "gcc", "g++", "c++", "clang", "clang++") if shutil.which(c)]
if found or "CC" in os.environ or "CXX" in os.environ:
    sys.exit(f"a compiler is reachable: {found}, CC={os.environ.get('CC')}, CXX={os.environ.get('CXX')}")
print("No compiler on PATH; CC and CXX unset")
PY
"${without_compiler[@]}" "$wheel_venv/bin/python" -m pip install "${pip_flags[@]}" numpy matplotlib spiceypy
"${without_compiler[@]}" "$wheel_venv/bin/python" -m pip install "${pip_flags[@]}" --no-deps \
  "asset_asrl==0.5.1" "$wheel"

echo "==> $sdist_venv: pip install of the source distribution (log: $sdist_log)"
rm -rf build-python/sdist
.venv/bin/python -m build --sdist --no-isolation --outdir build-python/sdist . >"$out/sdist.log" 2>&1 ||
  { cat "$out/sdist.log"; exit 1; }
sdist=$(ls build-python/sdist/velmaris_harmonics_native-*.tar.gz)
python3 -m venv "$sdist_venv"
"$sdist_venv/bin/python" -m pip install "${pip_flags[@]}" numpy matplotlib spiceypy
"$sdist_venv/bin/python" -m pip install "${pip_flags[@]}" --no-deps "asset_asrl==0.5.1"
if ! bash scripts/without-system-eigen.sh --report "$sdist_venv/bin/python" -m pip install -v \
    --disable-pip-version-check --no-deps "$sdist" >"$sdist_log" 2>&1; then
  tail -n 60 "$sdist_log"
  exit 1
fi
grep -E 'System Eigen hidden|-- Eigen ' "$sdist_log"
grep -q -- '-- Eigen 3\.4\.[0-9]* from .*/cmeel\.prefix/' "$sdist_log" ||
  { echo "The source build did not report cmeel-eigen's Eigen; see $sdist_log" >&2; exit 1; }

echo "==> The same fields in both"
# field_evaluations.py takes its fields and dynamics from the tests' shared helpers (tests/helpers).
helpers=PYTHONPATH="$PWD/tests"
for venv in "$wheel_venv" "$sdist_venv"; do
  for registers in widest avx2; do
    force=$([ "$registers" = avx2 ] && echo 1 || echo 0)
    "${without_compiler[@]}" "$helpers" VELMARIS_HARMONICS_FORCE_AVX2=$force "$venv/bin/python" \
      tests/wheel/field_evaluations.py write "$out/${venv#.venv-}-$registers.npz"
  done
done
echo "==> The wheel's module on an emulated AVX2-only processor ($emulated)"
"${without_compiler[@]}" "$helpers" "$(command -v qemu-x86_64)" -cpu "$emulated" "$wheel_venv/bin/python" \
  tests/wheel/field_evaluations.py write "$out/wheel-emulated-avx2-only.npz" 2> >(grep -v 'TCG doesn' >&2)
.venv/bin/python tests/wheel/field_evaluations.py compare "$out"/{wheel,sdist}-{widest,avx2}.npz \
  "$out/wheel-emulated-avx2-only.npz"
