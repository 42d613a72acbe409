#!/usr/bin/env bash
# Everything that runs on more than one thread, under ThreadSanitizer: programs picked off the
# message thread, state loads on host threads, LISTEN builds and the destructor during one, and
# the plug-in battery's host calls from other threads while audio runs. Shares its build tree and
# configuration with 30-tsan-state.sh, and builds only the programs that hold those tests.
#
# Environment: AURVEL_ROOT (default: this repository); AURVEL_TSAN_BUILD_DIR (default
# $AURVEL_ROOT/build-tsan); AURVEL_SANITIZER_JOBS (default: the number of processors).
set -uo pipefail

root="${AURVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
build="${AURVEL_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${AURVEL_SANITIZER_JOBS:-$(nproc)}"
suppressions="$root/tests/battery/sanitizers"
started=$(date +%s)

fail() { echo "FAIL: $*"; exit 1; }

# Paths relative to the tree, so a fresh clone elsewhere (as CI makes) still hits the compiler cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

mkdir -p "$build"
timeout 600 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAURVEL_SANITIZE=thread -DAURVEL_BUILD_BENCH=OFF >"$build/configure-threaded.log" 2>&1 \
    || { cat "$build/configure-threaded.log"; fail "configuring the ThreadSanitizer build"; }

timeout 3600 cmake --build "$build" -j"$jobs" --target aurvel_threaded_test_programs >"$build/build-threaded.log" 2>&1 \
    || { tail -60 "$build/build-threaded.log"; fail "building the ThreadSanitizer tests"; }
echo "tsan: built the threaded test programs in $(($(date +%s) - started)) s"

# Threaded tests carry "Threaded" in their names; the state and program ones are named for what they race.
threaded='Threaded|StateThreads\.|OffThread|WhileAudioRuns'

# The sanitizer's shadow memory needs the classic address layout; some kernels randomise too widely for it.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
    run=(setarch "$(uname -m)" -R)
fi

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:${TSAN_OPTIONS:-}"
log="$build/ctest-threaded.log"
timeout 3000 "${run[@]}" ctest --test-dir "$build" -j"$jobs" -R "$threaded" --output-on-failure --timeout 900 \
    >"$log" 2>&1
status=$?
tail -40 "$log"

grep -q 'tests passed' "$log" || ((status != 0)) || fail "no threaded tests ran (log: $log)"
if grep -qE 'WARNING: ThreadSanitizer|ThreadSanitizer: reported' "$log"; then
    grep -nE 'WARNING: ThreadSanitizer' "$log" | head -20
    fail "ThreadSanitizer reports in $log"
fi
((status == 0)) || fail "threaded tests failed under ThreadSanitizer (log: $log)"

echo "tsan: passed in $(($(date +%s) - started)) s"
