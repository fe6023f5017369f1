# Thin wrapper over the CMake presets; see README.md.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
MAKEFLAGS += --no-print-directory

.PHONY: all build deps test-config test demo package screenshots asan asan-test bench fuzz clean windows windows-test windows-demo windows-package windows-bench

all: build

# The packages of each use, by group (scripts/install-deps); `deps` is the
# test suite's.
deps:
	@scripts/install-deps test

build/CMakeCache.txt:
	cmake --preset default

build: build/CMakeCache.txt
	cmake --build --preset default -j $(JOBS)

# A build/ that `make demo` configured has no tests: turn them on.
test-config: build/CMakeCache.txt
	@grep -q '^BUILD_TESTING:BOOL=ON' build/CMakeCache.txt || cmake --preset default -DBUILD_TESTING=ON

test: deps test-config
	cmake --build --preset default -j $(JOBS)
	ctest --preset default -j $(JOBS)

# Only what the demo needs, installed and built with one line a step.
demo:
	@scripts/install-deps demo
	@scripts/build-demo $(JOBS)
	@scripts/demo

# The Debian package of the build, in build/package/.
package: deps build
	cd build && cpack

# The window face's pictures in docs/screenshots, drawn under Xvfb.
screenshots: build
	@scripts/install-deps screenshots
	scripts/screenshots build docs/screenshots

build-asan/CMakeCache.txt:
	@scripts/install-deps test asan
	cmake --preset asan

asan: build-asan/CMakeCache.txt
	@scripts/install-deps test asan
	cmake --build --preset asan -j $(JOBS)

asan-test: asan
	ctest --preset asan -j $(JOBS)

# Every build tree: each preset's (build, build-PRESET) and Wine's prefix.
clean:
	rm -rf build build-*

# Benchmarks beside their floors, Release, in their own build directory, run
# as this user and (as root) as a plain user too, which `--plain-user` asks
# scripts/bench to make when missing; each run ends with one "ratio" line
# per target, and the whole fails when one is missed.
build-bench/CMakeCache.txt:
	@scripts/install-deps bench
	cmake --preset bench

bench: build-bench/CMakeCache.txt
	cmake --build --preset bench -j $(JOBS) --target dizez_bench
	scripts/install-report-deps build-bench
	scripts/bench --plain-user

# Fuzz targets (clang, libFuzzer with ASan and UBSan) in their own build
# directory; `make fuzz` runs each target FUZZ_SECONDS, `make fuzz-ci` 30 s.
FUZZ_SECONDS ?= 120
build-fuzz/CMakeCache.txt:
	@scripts/install-deps fuzz
	cmake --preset fuzz

fuzz: build-fuzz/CMakeCache.txt
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzz $(FUZZ_SECONDS)

.PHONY: fuzz-ci
fuzz-ci:
	$(MAKE) fuzz FUZZ_SECONDS=30

# The control, the host and the programs for the real desktop API, built with
# mingw-w64 for x86-64 and i686 in their own build directories; the parity
# tests run them under Wine beside this desktop's build (README: "dizez on
# Windows").
# Lua and SQLite for the Windows tool, built from Debian's source packages.
build-windeps/.ready:
	@scripts/install-deps windows
	scripts/windows-deps build-windeps

build-win64/CMakeCache.txt: build-windeps/.ready
	@scripts/install-deps windows
	cmake --preset win64

build-win32/CMakeCache.txt: build-windeps/.ready
	@scripts/install-deps windows
	cmake --preset win32

windows: build-windeps/.ready build-win64/CMakeCache.txt build-win32/CMakeCache.txt
	cmake --build --preset win64 -j $(JOBS)
	cmake --build --preset win32 -j $(JOBS)

windows-test: windows build
	scripts/windows-test build build-win64 build-win32

# A zip per target: dizez.exe, RAZIZ100.dll, the manual pages as text and
# the README's part on the real desktop (build-win64/package, build-win32/package).
windows-package: windows build
	scripts/windows-package build build-win64 build-win32

# The log entry on the real desktop under Wine (x86-64): the system calls
# and the writes to the log an entry, and the product against the Win32
# floor (bench/windows, scripts/windows-bench).
windows-bench: windows
	@scripts/install-deps windows
	scripts/windows-bench build-win64

# The orders demo with dizez.exe under Wine (x86-64), headless.
windows-demo: windows
	scripts/windows-demo build-win64
