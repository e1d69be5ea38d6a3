# The two set-up commands: `make demo` and `make test`.
JOBS ?= $(shell nproc)
PRESET ?= release
BUILD := build/$(PRESET)
CTEST_FLAGS ?=
# The build's own progress without make's directory chatter (passed on to the build's make).
MAKEFLAGS += --no-print-directory

FUZZ_SECONDS ?= 60

.PHONY: all setup configure build demo test test-asan test-arm64 fuzz format bench clean

all: build

setup:
	@./Tools/install-packages

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@./Tools/run-demo $(BUILD)

test: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300 $(CTEST_FLAGS)

# The leak checker of GCC 12's sanitizer runtime now and then crashes at exit reading a GL
# driver's thread-local storage, after the tests passed; a second try tells that from a failure.
test-asan:
	@$(MAKE) PRESET=asan CTEST_FLAGS="--repeat until-pass:2" test

# Every fuzz target for FUZZ_SECONDS each (libFuzzer, clang, ASan and UBSan) in build/fuzz;
# FUZZ_TARGETS=name,... picks some. New inputs stay in build/fuzz/corpus, findings in build/fuzz/findings.
fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build build/fuzz -j $(JOBS) --target fuzz_targets
	@./Tools/run-fuzz build/fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The arm64 cross build (preset arm64 into build/arm64), its tests under user-mode emulation, and
# the demo's first act run on arm64 against the x86-64 build's, trace for trace. Emulated tests
# run many times slower than native ones; the tests' own time limits stretch to match.
ARM64_TIMEOUT ?= 6000
test-arm64: build
	@./Tools/install-packages arm64
	@cmake --preset arm64 >/dev/null
	@cmake --build build/arm64 -j $(JOBS)
	@ctest --test-dir build/arm64 -j $(JOBS) --output-on-failure --timeout $(ARM64_TIMEOUT) $(CTEST_FLAGS)
	@./Tools/compare-act1 $(BUILD) build/arm64

bench: build
	@./Tools/run-benchmarks $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build out
