# Two entry points for a fresh machine: `make test` and `make demo`.
# Each installs what it needs (scripts/install-deps.sh), builds and runs.

VENV     := .venv
PYTHON   := $(VENV)/bin/python
CMAKE    := $(VENV)/bin/cmake
CTEST    := $(VENV)/bin/ctest
NINJA    := $(VENV)/bin/ninja
BUILD    := build
JOBS     ?= 2

CONFIGURE = $(CMAKE) -S . -G Ninja -DCMAKE_MAKE_PROGRAM=$(abspath $(NINJA))

.PHONY: deps build test test-cpp test-asan test-tsan python-packages test-python bench demo clean

deps:
	bash scripts/install-deps.sh

build: deps
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test-cpp: build
	$(CTEST) --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer with LeakSanitizer, and UndefinedBehaviorSanitizer.
test-asan: deps
	$(CONFIGURE) -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELMARIS_SANITIZE=address,undefined -DVELMARIS_BUILD_BENCHMARKS=OFF
	$(CMAKE) --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 $(CTEST) --test-dir build-asan --output-on-failure -j $(JOBS)

test-tsan: deps
	$(CONFIGURE) -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVELMARIS_SANITIZE=thread -DVELMARIS_BUILD_BENCHMARKS=OFF
	$(CMAKE) --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 $(CTEST) --test-dir build-tsan --output-on-failure -j $(JOBS)

python-packages: deps
	bash scripts/build-python-packages.sh

test-python: python-packages
	$(VENV)/bin/python -m pytest -q tests/python
	.venv-numpy1/bin/python -m pytest -q tests/python

test: test-cpp test-asan test-tsan test-python

bench: build
	$(BUILD)/bench/harmonics_bench --benchmark_min_time=0.2
	$(BUILD)/bench/batch_bench --benchmark_min_time=0.2

demo: python-packages
	$(PYTHON) demo/demo.py

clean:
	rm -rf $(BUILD) build-*
