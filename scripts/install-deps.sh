#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian machine:
# system packages (Eigen, GoogleTest, Google Benchmark) and the project's
# virtual environment with the Python build tools.
set -euo pipefail
cd "$(dirname "$0")/.."

apt_packages=(libeigen3-dev libgtest-dev libbenchmark-dev g++ make)
missing=()
for pkg in "${apt_packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

venv=.venv
if [ ! -x "$venv/bin/python" ]; then
  python3 -m venv "$venv"
fi
stamp="$venv/.requirements-installed"
if [ ! -f "$stamp" ] || [ requirements-dev.txt -nt "$stamp" ]; then
  "$venv/bin/python" -m pip install -q --disable-pip-version-check -r requirements-dev.txt
  touch "$stamp"
fi
