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

.PHONY: deps build test test-cpp bench demo clean

deps:
	bash scripts/install-deps.sh

build: deps
	$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test-cpp: build
	$(CTEST) --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test: test-cpp

bench: build
	$(BUILD)/bench/harmonics_bench --benchmark_min_time=0.2s

demo: deps
	@echo "The demo arrives with the Python module."

clean:
	rm -rf $(BUILD) build-*
