# The two set-up commands: `make demo` and `make test`.
JOBS ?= $(shell nproc)
PRESET ?= release
BUILD := build/$(PRESET)
CTEST_FLAGS ?=

.PHONY: all setup configure build demo test test-asan format bench clean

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

bench: build
	@./Tools/run-benchmarks $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build out
