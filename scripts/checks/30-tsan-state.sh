#!/usr/bin/env bash
# The threaded state tests under ThreadSanitizer: state loads on a host thread against the message
# thread's timer and preset readers must not race. Builds only that test, in its own tree.
#
# Environment: AURVEL_ROOT (default: this repository); AURVEL_TSAN_BUILD_DIR (default $AURVEL_ROOT/build-tsan).
set -euo pipefail

root="${AURVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
build="${AURVEL_TSAN_BUILD_DIR:-$root/build-tsan}"
started=$(date +%s)

mkdir -p "$build"
timeout 600 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAURVEL_SANITIZE=thread -DAURVEL_BUILD_BENCH=OFF >"$build/configure.log" 2>&1 \
    || { cat "$build/configure.log"; echo "FAIL: configuring the ThreadSanitizer build"; exit 1; }

timeout 2400 cmake --build "$build" --target aurvel_state_thread_tests -j"$(nproc)" >"$build/build.log" 2>&1 \
    || { tail -50 "$build/build.log"; echo "FAIL: building the ThreadSanitizer state tests"; exit 1; }

# The sanitizer's shadow memory needs the classic address layout; some kernels randomise too widely for it.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then
    run=(setarch "$(uname -m)" -R)
fi

TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    timeout 900 "${run[@]}" "$build/tests/core/aurvel_state_thread_tests" --gtest_filter='StateThreads.*' \
    || { echo "FAIL: ThreadSanitizer state tests"; exit 1; }

echo "tsan-state: passed in $(($(date +%s) - started)) s"
