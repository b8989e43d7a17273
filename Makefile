# Pictavo: the set-up commands. See README.md.
# One compiler a core, as far as the memory available allows (scripts/default-jobs.sh); JOBS=
# overrides it. Computed once, when a target needs it.
JOBS ?= $(shell ./scripts/default-jobs.sh 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
# The Windows cross-builds: 32-bit (i686) and 64-bit (x86-64), one folder each.
WIN_BUILD ?= build-windows
WIN64_BUILD ?= build-windows-x64
FUZZ_BUILD ?= build-fuzz
# How long `make fuzz` runs each fuzz target, and how long `make test` runs each on its seeds.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 3

.PHONY: deps build scan test test-plain test-sanitize test-fuzz fuzz fuzz-build windows bench clean

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Scans one page from the virtual scanner into scan-1.png.
scan: build
	$(BUILD)/bin/pictavo-scan --source "Pictavo Virtual Scanner" --out scan-%d.png

test: deps test-plain test-sanitize test-fuzz

# A test that times out runs again (at most 3 times in all): SANE's test backend can deadlock in
# its own reader thread, rarely, outside our code (tests/sane/CMakeLists.txt). A test that
# fails, or that hangs every time, still fails the run.
CTEST_RETRY ?= --repeat after-timeout:3

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) $(CTEST_RETRY)

test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPICTAVO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) $(CTEST_RETRY)

# The fuzz targets (fuzz/README.md): a build of their own, with clang.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICTAVO_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-all

fuzz: fuzz-build
	./fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# A few seconds each, from the seeds: a regression that breaks on them fails the suite.
test-fuzz: fuzz-build
	./fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

windows: deps
	cmake -S . -B $(WIN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
	cmake --build $(WIN_BUILD) -j $(JOBS)
	cmake -S . -B $(WIN64_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake
	cmake --build $(WIN64_BUILD) -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/pictavo-bench-*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" || exit 1; fi; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WIN_BUILD) $(WIN64_BUILD) $(FUZZ_BUILD)
