# VelorinIRC: the README lists what each target does.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/debug
BENCH_DIR := build/bench
FUZZ_DIR := build/fuzz
DEMO_DIR := build/demo
CMAKE_FLAGS := -G Ninja -Wno-dev

# LeakSanitizer reports allocations inside fontconfig and Qt's platform plugins.
export LSAN_OPTIONS := suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
export ASAN_OPTIONS := detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1

.PHONY: deps build test run bench demo fuzz clean

# The fuzz targets are a clang build of their own; $(1) is the seconds per target.
define run_fuzz
	cmake -S fuzz -B $(FUZZ_DIR) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	fuzz/run.sh $(FUZZ_DIR) $(1)
endef

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DVELORIN_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

test: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVELORIN_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS) --timeout 600
	$(call run_fuzz,10)

# The client reads and writes its two files in the folder make runs in.
run: build
	$(RELEASE_DIR)/velorinirc

bench: deps
	cmake -S . -B $(BENCH_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DVELORIN_TESTS=OFF -DVELORIN_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@status=0; for b in $(BENCH_DIR)/bench/*_bench; do [ -x "$$b" ] || continue; "$$b" || status=1; done; exit $$status

# The launcher lives with the test helpers, so this build keeps the tests on
# but builds only the two programs.
demo: deps
	cmake -S . -B $(DEMO_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DVELORIN_TESTS=ON
	cmake --build $(DEMO_DIR) -j $(JOBS) --target velorinirc velorin_demo
	$(DEMO_DIR)/tests/velorin_demo $(DEMO_DIR)/velorinirc

fuzz: deps
	$(call run_fuzz,60)

clean:
	rm -rf build
