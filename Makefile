# make run   installs missing packages, builds the server, the stand-in backend and the bot, starts
#            the server on the bundled map and settings, with the stand-in backend beside it when
#            server.backend_url is a free loopback address
# make bots BOTS=N DURATION=S  N bots (10) play S seconds (60) against the server make run started
# make test  installs missing packages, builds everything, runs every test with CTest
# make test-sanitize  the same on an ASan+UBSan build in build-sanitize/
# make bench-load SERVERS=K BOTS=N DURATION=S  K servers on the load map, N bots each (bench/load/README.md)
# make bench-rhai  our Rhai interpreter against Lua 5.4 (installed if missing) and 1,000 hook calls
# make hot-functions  src/app/hot-functions.txt anew, from callgrind (installed if missing) runs of the ticks
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
ARGS ?=

SANITIZE_DIR ?= build-sanitize
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined

SERVERS ?= 1
# BOTS has no default here: 10 for bots, 25 for bench-load.
DURATION ?= 60
BENCH_LOAD_ARGS ?=
# The bots' server: ws://HOST:PORT; empty for this machine's on the settings' server.ping_port.
URL ?=
BOT_REPORT ?= bot-report.json

# The programs run and bots need; `build` makes these and every test and benchmark.
PROGRAMS := velmoran-server velmoran-test-backend velmoran-bot

# NO_BUILD=1: run and bots use what BUILD_DIR holds already, without the
# package and build steps (the end-to-end test of these targets).
BUILT := $(if $(NO_BUILD),,programs)
# The folder of this Makefile, so that `make -f` works from another working folder.
ROOT := $(dir $(lastword $(MAKEFILE_LIST)))

# $(call install_tool,PROGRAM): installs the Debian package of that name when
# the program is missing, for the targets that need a tool the build does not.
install_tool = command -v $(1) >/dev/null || { \
  if [ "$$(id -u)" -eq 0 ]; then apt-get install -y -qq --no-install-recommends $(1) >/dev/null; \
  else sudo apt-get install -y -qq --no-install-recommends $(1) >/dev/null; fi; }

.PHONY: all deps configure build programs run bots test test-sanitize bench bench-load bench-rhai hot-functions fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

programs: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAMS)

run: $(BUILT)
	@$(ROOT)scripts/run-server $(BUILD_DIR) $(ARGS)

bots: $(BUILT)
	@$(BUILD_DIR)/tools/bot/velmoran-bot --settings settings --bots $(or $(BOTS),10) --duration $(DURATION) \
	  --seed 1 --report $(BOT_REPORT) $(if $(URL),--url $(URL))

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Every test on a separate ASan+UBSan build. The bounded fuzz run is left out:
# it makes its own clang build, already under both sanitizers.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DVELMORAN_BUILD_TESTS=ON -DVELMORAN_BUILD_BENCH=OFF \
	  "-DCMAKE_C_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(SANITIZE_FLAGS)"
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	UBSAN_OPTIONS=$${UBSAN_OPTIONS:-print_stacktrace=1} \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS) -LE fuzz

bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target velmoran_benchmarks
	@for b in $$(find $(BUILD_DIR)/bench -type f -executable -not -path '*/CMakeFiles/*' | sort); do echo "== $$b"; "$$b" || exit 1; done

bench-load: build
	python3 bench/load/bench_load.py --build-dir $(BUILD_DIR) --servers $(SERVERS) --bots $(or $(BOTS),25) \
	  --duration $(DURATION) $(BENCH_LOAD_ARGS)

# Lua 5.4 is the anchor of the interpreter's speed; only this target needs it.
bench-rhai: configure
	@$(call install_tool,lua5.4)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target velmoran-rhai bench_rhai_calls
	python3 bench/rhai/compare_lua.py --runner $(BUILD_DIR)/tools/rhai/velmoran-rhai $(if $(CORE),--core $(CORE))
	$(BUILD_DIR)/bench/rhai/bench_rhai_calls

# The order lld lays out the functions a tick runs in; only this target needs valgrind.
hot-functions: configure
	@$(call install_tool,valgrind)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target bench_world_tick
	python3 tools/hot-functions/make_hot_functions.py --build-dir $(BUILD_DIR)

fuzz: deps
	scripts/fuzz $(or $(FUZZ_SECONDS),60) $(FUZZ_TARGETS)

# docs/perf.png, the README's picture of "/perf": a server with bots, photographed in headless Chromium
.PHONY: docs-screenshots
docs-screenshots: programs
	BUILD_DIR=$(BUILD_DIR) scripts/docs-screenshots

clean:
	rm -rf $(BUILD_DIR) build-fuzz $(SANITIZE_DIR)
