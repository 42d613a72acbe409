#!/usr/bin/env bash
# The unit tests and the plug-in battery under AddressSanitizer with UndefinedBehaviorSanitizer:
# no memory error, leak or undefined behaviour in anything ctest runs (the Ardour and standalone
# checks and the fuzzers have their own scripts). Builds only the test programs and what they load.
#
# Environment: AURVEL_ROOT (default: this repository); AURVEL_ASAN_BUILD_DIR (default
# $AURVEL_ROOT/build-asan); AURVEL_SANITIZER_JOBS (default: the number of processors).
set -uo pipefail

root="${AURVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
build="${AURVEL_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${AURVEL_SANITIZER_JOBS:-$(nproc)}"
suppressions="$root/tests/battery/sanitizers"
started=$(date +%s)

fail() { echo "FAIL: $*"; exit 1; }

# Paths relative to the tree, so a fresh clone elsewhere (as CI makes) still hits the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

mkdir -p "$build"
timeout 600 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAURVEL_SANITIZE=address -DAURVEL_BUILD_BENCH=OFF >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; fail "configuring the AddressSanitizer build"; }

# Every test program the build defines, as one goal (tests/CMakeLists.txt), so tests added later are covered.
echo "asan: building the test programs"
timeout 3600 cmake --build "$build" -j"$jobs" --target aurvel_test_programs >"$build/build.log" 2>&1 \
    || { tail -60 "$build/build.log"; fail "building the AddressSanitizer tests"; }
echo "asan: built in $(($(date +%s) - started)) s"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp:${UBSAN_OPTIONS:-}"

log="$build/ctest.log"
# Programs that a target list leaves unbuilt show up as *_NOT_BUILT placeholders.
timeout 3000 ctest --test-dir "$build" -j"$jobs" -E '_NOT_BUILT$' --output-on-failure --timeout 900 >"$log" 2>&1
status=$?
tail -40 "$log"

# A report that a test swallowed (a forked child, a handler) still fails the check.
if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log"; then
    grep -nE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log" | head -20
    fail "sanitizer reports in $log"
fi
((status == 0)) || fail "tests failed under AddressSanitizer (log: $log)"

echo "asan: passed in $(($(date +%s) - started)) s"
