# The two set-up commands: `make demo` and `make test`.
JOBS ?= $(shell nproc)
PRESET ?= release
BUILD := build/$(PRESET)
CTEST_FLAGS ?=

FUZZ_SECONDS ?= 60

.PHONY: all setup configure build demo test test-asan fuzz format bench clean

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

bench: build
	@./Tools/run-benchmarks $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build out
