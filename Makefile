# make run   installs missing packages, builds, starts the server on the bundled map and settings
# make test  installs missing packages, builds, runs every test with CTest
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/app/velmoran-server $(ARGS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	@for b in $$(find $(BUILD_DIR)/bench -type f -executable -not -path '*/CMakeFiles/*' | sort); do echo "== $$b"; "$$b" || exit 1; done

fuzz: deps
	scripts/fuzz $(or $(FUZZ_SECONDS),60) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD_DIR) build-fuzz
