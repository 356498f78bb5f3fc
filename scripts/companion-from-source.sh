#!/usr/bin/env bash
# Puts python/ first on the path of test environments, so that they run the
# companion package velmaris_harmonics from the source tree: a Python edit
# needs no wheel rebuild. The extension still comes from the installed wheel
# (rebuild it after a C++ edit). The path is a .pth file in each environment's
# site-packages; --off removes it, and install-real-platform.sh does so before
# it installs the wheel, so that make's test targets test the wheel.
#
# Usage: companion-from-source.sh [--off] VENV...
set -euo pipefail
cd "$(dirname "$0")/.."

off=false
if [ "${1:-}" = "--off" ]; then
  off=true
  shift
fi
source_tree=$PWD/python

for venv in "$@"; do
  if [ ! -x "$venv/bin/python" ]; then
    $off || echo "$venv does not exist yet: make test-companion (or make real-platform) sets it up" >&2
    continue
  fi
  pth=$("$venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')/velmaris_harmonics_from_source.pth
  if $off; then
    rm -f "$pth"
  else
    # A line that starts with "import" runs at start-up: python/ goes before site-packages
    # (once, though site may read the folder twice, as lib and lib64).
    "$venv/bin/python" -c 'import sys; p = repr(sys.argv[1]); print(f"import sys; {p} in sys.path or sys.path.insert(0, {p})")' \
      "$source_tree" > "$pth"
    echo "==> $venv runs velmaris_harmonics from $source_tree"
  fi
done
