# phasekit: the user-facing verbs.
#   make        build every plug-in into dist/
#   make test   build and run every test
#   make demo   build and run the demo analysis (SERIES=file.txt for your own series)
#   make bench  build and run the benchmarks
#   make fuzz   fuzz every plug-in for FUZZ_SECONDS each (default 600), corpus kept
#   make wine-full  the Windows check under wine with the full cos/pow/log sample
#   make octave-package  write dist/phasekit-VERSION.tar.gz for Octave's pkg install
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
OCTAVE ?= octave-cli
VERSION := $(shell sed -n 's/^project.phasekit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

FUZZ_SECONDS ?= 600

.PHONY: all deps configure build test demo bench fuzz wine-full clean octave-package

all: build

deps:
	@sh scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@if [ -f $(BUILD)/tests/win64/wine_report.txt ]; then cat $(BUILD)/tests/win64/wine_report.txt; fi

demo: build
	@$(OCTAVE) -q -f --no-history --eval "addpath('toolbox/demo'); series = strsplit(strtrim('$(SERIES)')); phasekit_demo(series{:});"

octave-package:
	@sh toolbox/package/make_package.sh $(VERSION) dist

bench: build
	@cmake --build $(BUILD) --target bench

fuzz: configure
	@BUILD=$(BUILD) JOBS=$(JOBS) sh tests/fuzz/run.sh $(FUZZ_SECONDS)

wine-full: build
	@cmake --build $(BUILD) --target win64_check_full

clean:
	rm -rf $(BUILD) dist demo-output
