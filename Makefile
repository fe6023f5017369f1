# Thin wrapper over the CMake presets; see README.md.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build deps test demo asan asan-test bench fuzz clean

all: build

deps:
	@scripts/install-deps

build/CMakeCache.txt:
	cmake --preset default

build: build/CMakeCache.txt
	cmake --build --preset default -j $(JOBS)

test: deps build
	ctest --preset default -j $(JOBS)

demo: deps build
	@scripts/demo

build-asan/CMakeCache.txt:
	cmake --preset asan

asan: build-asan/CMakeCache.txt
	cmake --build --preset asan -j $(JOBS)

asan-test: deps asan
	ctest --preset asan -j $(JOBS)

clean:
	rm -rf build build-asan build-bench build-fuzz

# Benchmarks beside their floors, Release, in their own build directory; the
# run ends with one "ratio" line per target and fails when one is missed.
build-bench/CMakeCache.txt:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDIZEZ_BENCH=ON -DBUILD_TESTING=OFF

bench: build-bench/CMakeCache.txt
	cmake --build build-bench -j $(JOBS) --target dizez_bench
	build-bench/bin/dizez_bench --benchmark_color=false
