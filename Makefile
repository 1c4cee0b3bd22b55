# phasekit: the user-facing verbs.
#   make        build the plug-ins this machine can build into dist/
#   make demo   build the Octave plug-ins and run the demo analysis
#               (SERIES=file.txt for your own series)
#   make test   build everything and run every test
#   make dist   write the release archives into dist/
#   make bench  build and run the benchmarks
#   make fuzz   fuzz every plug-in for FUZZ_SECONDS each (default 600), corpus kept
#   make wine-full  the Windows check under wine with the full cos/pow/log sample
#   make octave-package  write dist/phasekit-VERSION.tar.gz for Octave's pkg install
# Each verb first installs the Debian packages it needs (as root; otherwise
# it prints the apt-get line). The build's output goes to $(BUILD)/build.log,
# one line per stage on the terminal.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
OCTAVE ?= octave-cli
VERSION := $(shell sed -n 's/^project.phasekit VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
LOG := $(BUILD)/build.log
STAGE := sh scripts/stage.sh $(LOG)
# make test runs every part of the suite, so each must configure; the other
# verbs take the parts whose tools this machine has.
EVERY_PART := -DPHASEKIT_TESTS=ON -DPHASEKIT_BENCHMARKS=ON -DPHASEKIT_OCTAVE=ON \
              -DPHASEKIT_SANITIZED_TESTS=ON -DPHASEKIT_VALGRIND_TESTS=ON -DPHASEKIT_WIN64=ON

FUZZ_SECONDS ?= 600

.PHONY: all demo test dist bench fuzz wine-full octave-package clean deps-demo deps-dist \
        deps-test

# $(call configure,FLAGS) and $(call build,WHAT,TARGET)
configure = @$(STAGE) "configuring $(BUILD)" \
    cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(1) $(CMAKE_FLAGS)
build = @$(STAGE) "building $(1)" \
    cmake --build $(BUILD) -j $(JOBS) $(if $(2),--target $(2)) -- --no-print-directory

all: deps-demo
	$(call configure)
	$(call build,every plug-in flavour this machine can build)
	@echo "phasekit: plug-ins in" $$(for f in octave glnxa64 win64; do [ -d dist/$$f ] && echo dist/$$f; done)

demo: deps-demo
	$(call configure)
	$(call build,the Octave plug-ins,octave_plugins)
	@$(OCTAVE) -q -f --no-history --eval "addpath('toolbox/demo'); series = strsplit(strtrim('$(SERIES)')); phasekit_demo(series{:});"

test: deps-test
	$(call configure,$(EVERY_PART))
	$(call build,the plug-ins and the test suite)
	@echo "phasekit: running the tests"
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@if [ -f $(BUILD)/tests/win64/wine_report.txt ]; then cat $(BUILD)/tests/win64/wine_report.txt; fi

# The archives of a release: dist/phasekit-VERSION-win64.zip,
# dist/phasekit-VERSION-glnxa64.tar.gz and dist/phasekit-VERSION.tar.gz
# (scripts/make_dist.sh); the Python wheel and source archive go into
# dist/python, built from the tree's pyproject.toml by Debian's Python.
PYTHON_PROJECT := $(firstword $(wildcard pyproject.toml python/pyproject.toml))
dist: deps-dist
	$(call configure,-DPHASEKIT_WIN64=ON)
	$(call build,every plug-in flavour and the release archives,dist)
ifneq ($(PYTHON_PROJECT),)
	@$(STAGE) "building the Python wheel and source archive" /usr/bin/python3 -m build \
	    --wheel --sdist --no-isolation --outdir dist/python $(dir $(PYTHON_PROJECT))
endif
	@ls dist/phasekit-$(VERSION)* $(if $(PYTHON_PROJECT),dist/python/*)

bench: deps-test
	$(call configure,-DPHASEKIT_BENCHMARKS=ON)
	@cmake --build $(BUILD) --target bench
	@cmake --build $(BUILD) --target bench_python

octave-package:
	@sh toolbox/package/make_package.sh $(VERSION) dist

deps-demo deps-dist deps-test:
	@mkdir -p $(BUILD) && : > $(LOG)
	@echo "phasekit: the build's output goes to $(LOG)"
	@sh scripts/install-deps.sh $(@:deps-%=%) $(LOG)

fuzz: deps-test
	$(call configure,$(EVERY_PART))
	@BUILD=$(BUILD) JOBS=$(JOBS) sh tests/fuzz/run.sh $(FUZZ_SECONDS)

wine-full: deps-test
	$(call configure,$(EVERY_PART))
	$(call build,the plug-ins and the test suite)
	@cmake --build $(BUILD) --target win64_check_full

clean:
	rm -rf $(BUILD) dist demo-output
