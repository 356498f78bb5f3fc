#!/usr/bin/env bash
# Installs what building the product needs on a fresh Debian machine: a C++
# compiler, and the project's virtual environment with the Python build tools
# (Eigen among them, as the cmeel-eigen package). With --tests it adds what
# only the tests need from Debian: GoogleTest and Google Benchmark for the C++
# tests and benchmarks, and QEMU's user-mode emulator, which runs the binary
# wheel on a processor without AVX-512.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(g++ make)
if [ "${1:-}" = "--tests" ]; then
  apt_packages+=(libgtest-dev libbenchmark-dev qemu-user)
fi
missing=()
for pkg in "${apt_packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "==> Installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

venv=.venv
if [ ! -x "$venv/bin/python" ]; then
  echo "==> Creating $venv"
  python3 -m venv "$venv"
fi
stamp="$venv/.requirements-installed"
if [ ! -f "$stamp" ] || [ requirements-dev.txt -nt "$stamp" ]; then
  echo "==> Installing the build tools into $venv"
  "$venv/bin/python" -m pip install -q --disable-pip-version-check -r requirements-dev.txt
  touch "$stamp"
fi
