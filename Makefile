# Two entry points for a fresh machine: `make test` and `make demo`.
# Each installs what it needs (scripts/), builds and runs.

VENV     := .venv
PYTHON   := $(VENV)/bin/python
CMAKE    := $(VENV)/bin/cmake
CTEST    := $(VENV)/bin/ctest
NINJA    := $(VENV)/bin/ninja
BUILD    := build
JOBS     ?= 2

# The real asset_asrl 0.5.1 from PyPI, beside NumPy 2 and NumPy 1.26.
ASSET_VENV        := .venv-asset
ASSET_VENV_NUMPY1 := .venv-asset-numpy1
# The product's wheel where asset_asrl is not installed, for the companion's
# tests marked numpy_only: model files, GravityModel, pickles.
NO_ASSET_VENV := .venv-no-asset
# The real platform with Sphinx and its extensions: the documentation site.
DOCS_VENV := .venv-docs

# The project's Python tells CMake where the cmeel-eigen package put Eigen.
CONFIGURE = $(CMAKE) -S . -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(NINJA)) \
  -DPython_EXECUTABLE=$(abspath $(PYTHON))

.PHONY: deps deps-tests build test test-cpp test-asan test-tsan python-packages test-python \
        wheel check-wheel test-wheel real-platform real-platform-numpy1 test-real test-companion \
        test-companion-without-asset test-dask bench bench-fitted-evaluation bench-rotation bench-grid bench-fit-tradeoff bench-fit-build bench-fitted bench-dask demo trade-study \
        docs-platform docs test-docs companion-from-source clean

deps:
	bash scripts/install-deps.sh

# After deps, so that the two never install into .venv at once.
deps-tests: deps
	bash scripts/install-deps.sh --tests

build: deps-tests
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test-cpp: build
	$(CTEST) --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer with LeakSanitizer, and UndefinedBehaviorSanitizer.
test-asan: deps-tests
	$(CONFIGURE) -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELMARIS_SANITIZE=address,undefined -DVELMARIS_BUILD_BENCHMARKS=OFF
	$(CMAKE) --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 $(CTEST) --test-dir build-asan --output-on-failure -j $(JOBS)

test-tsan: deps-tests
	$(CONFIGURE) -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELMARIS_SANITIZE=thread -DVELMARIS_BUILD_BENCHMARKS=OFF
	$(CMAKE) --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 $(CTEST) --test-dir build-tsan --output-on-failure -j $(JOBS)

# The product beside the stand-in (import failures, many threads on one KKT matrix).
python-packages: wheel
	bash scripts/build-python-packages.sh

test-python: python-packages
	$(VENV)/bin/python -m pytest -q tests/python
	.venv-numpy1/bin/python -m pytest -q tests/python

# The binary wheel dist/velmaris_harmonics_native-...-manylinux_2_31_x86_64.whl,
# built where the system's Eigen is hidden: the one product wheel that every
# test environment installs.
wheel: deps
	bash scripts/build-product-wheel.sh

# Its build log (Eigen from cmeel-eigen), manylinux tag, run-time library
# versions beside asset_asrl's, and no AVX-512 instruction outside the
# run-time-chosen unit.
check-wheel: wheel real-platform
	bash scripts/check-wheel.sh $(ASSET_VENV)

# The wheel installed with no compiler and no Eigen, and the source
# distribution installed by pip, giving the same results to the bit, also on
# an emulated processor without AVX-512.
test-wheel: wheel deps-tests
	bash scripts/test-wheel-install.sh

# The product beside the real asset_asrl 0.5.1: what users run.
real-platform: wheel
	bash scripts/install-real-platform.sh $(ASSET_VENV)

real-platform-numpy1: wheel
	bash scripts/install-real-platform.sh $(ASSET_VENV_NUMPY1) "numpy==1.26.*"

# Needs build/ for evaluate_field, which prints the field's own evaluations.
test-real: build real-platform real-platform-numpy1
	$(ASSET_VENV)/bin/python -m pytest -q tests/real_platform
	$(ASSET_VENV_NUMPY1)/bin/python -m pytest -q tests/real_platform

# The companion package velmaris_harmonics (model files, units, rotations,
# map) on the real platform, and its files and models without asset_asrl.
test-companion: real-platform real-platform-numpy1 test-companion-without-asset
	$(ASSET_VENV)/bin/python -m pytest -q tests/companion
	$(ASSET_VENV_NUMPY1)/bin/python -m pytest -q tests/companion

# velmaris_harmonics.dask on a local cluster of two worker processes, alone, in
# a few seconds (test-companion runs it too).
test-dask: real-platform
	$(ASSET_VENV)/bin/python -m pytest -q tests/companion/test_dask_cases.py

# The companion from python/ in the environments above and the docs': a
# Python edit needs no wheel rebuild. Run one test with, for example,
#   .venv-asset/bin/python -m pytest -q tests/companion/test_icgem_loading.py
# The targets that install the wheel (test-companion, test-docs, ...) undo it.
companion-from-source:
	bash scripts/companion-from-source.sh $(ASSET_VENV) $(ASSET_VENV_NUMPY1) $(NO_ASSET_VENV) $(DOCS_VENV)

test-companion-without-asset: wheel
	bash scripts/install-real-platform.sh --without-asset $(NO_ASSET_VENV)
	$(NO_ASSET_VENV)/bin/python -m pytest -q -m numpy_only tests/companion

# The documentation site: the real platform, then docs/requirements.txt.
docs-platform: wheel
	bash scripts/install-real-platform.sh $(DOCS_VENV)
	$(DOCS_VENV)/bin/python -m pip install -q --disable-pip-version-check -r docs/requirements.txt

# The site in docs/_build/html, with no warning allowed.
docs: docs-platform
	$(DOCS_VENV)/bin/python -m sphinx -W --keep-going -b html docs docs/_build/html

# Every code block of the pages, every example and measurement script in its
# quick form, and the site's build (about two minutes).
test-docs: docs-platform
	$(DOCS_VENV)/bin/python -m pytest -q tests/docs

# Every suite. Independent suites run side by side ($(JOBS) at a time), the
# longest builds first, each suite's output printed whole when it ends.
SUITES := test-asan test-tsan test-cpp test-real test-python test-companion check-wheel test-wheel test-docs

test:
	$(MAKE) --no-print-directory -j $(JOBS) --output-sync=target $(SUITES)

# One run: every evaluation at degrees 8, 20 and 70, medians of nine
# repetitions taken in random order (so that a slow spell of a shared machine
# does not fall on one benchmark), and the table of ratios to the analytic
# baselines.
bench: build bench-rotation bench-grid bench-fitted bench-fitted-evaluation
	$(BUILD)/bench/harmonics_bench --benchmark_min_time=0.1 --benchmark_repetitions=9 \
	  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

# A fitted field's one-point evaluations against the exact degree-150 series,
# one thread, on a synthetic fit of the Earth case's layout sizes.
bench-fitted-evaluation: build
	$(BUILD)/bench/fitted_evaluation_bench --benchmark_min_time=0.1 --benchmark_repetitions=5 \
	  --benchmark_report_aggregates_only=true

# What turning the field with the Earth costs in ASSET's dynamics and phases,
# uniformly and as SPICE has it, and what a SPICE-tabulated rotation takes to make.
bench-rotation: real-platform
	$(ASSET_VENV)/bin/python bench/rotation_bench.py

# acceleration_grid against pyshtools' gravity grid and our own NumPy synthesis
# along rings: degree 360 at 1° and 0.25°, 0 and 400 km, one thread and two.
bench-grid: real-platform
	$(ASSET_VENV)/bin/python bench/grid_bench.py

# What a fitted field should hold: sample cells of each candidate representation
# fitted and checked against the exact field, Earth and lunar cases (about eight minutes).
bench-fit-tradeoff: real-platform
	$(ASSET_VENV)/bin/python bench/fit_tradeoff.py

# Building the Earth case's fitted potential: time, memory, errors at random points.
bench-fit-build: real-platform
	$(ASSET_VENV)/bin/python bench/fit_build.py

# Fitted fields at degrees 70, 150 and 360 and the lunar case against the exact series: memory, build,
# speed per point and a phase solve. The first run builds the fields into build/fitted-bench (about ten
# minutes on one core, 5 GB of files); later runs find them there.
# Then ASSET's adaptive integrator over a day on the exact degree-150 field and its fits: steps and drift.
bench-fitted: real-platform
	$(ASSET_VENV)/bin/python bench/fitted_bench.py
	$(ASSET_VENV)/bin/python bench/fitted_integrator_study.py

# The trade study's solves serially and on 2 Dask workers x 1 thread, also with a worker killed.
bench-dask: real-platform
	$(ASSET_VENV)/bin/python bench/dask_bench.py

demo: real-platform
	$(ASSET_VENV)/bin/python -u demo/demo.py

# Eight low-thrust solves serially and on a local Dask cluster, with both wall times.
trade-study: real-platform
	$(ASSET_VENV)/bin/python -u examples/trade_study.py

clean:
	rm -rf $(BUILD) build-* dist docs/_build docs/api/generated
