#!/usr/bin/env bash
# The unit tests and the plug-in battery under AddressSanitizer with UndefinedBehaviorSanitizer:
# no memory error, leak or undefined behaviour in anything ctest runs (the Ardour and standalone
# checks and the fuzzers have their own scripts). Builds only the test programs and what they load.
#
# Environment: AURVEL_ASAN_BUILD_DIR (default $AURVEL_ROOT/build-asan), and what lib/checks.sh reads.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init asan
tree="${AURVEL_ASAN_BUILD_DIR:-$root/build-asan}"
suppressions="$root/tests/battery/sanitizers"

# Every test program the build defines, as one goal (tests/CMakeLists.txt), so tests added later are covered.
checks_sanitizer_tree "$tree" address aurvel_test_programs

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp:${UBSAN_OPTIONS:-}"

log="$tree/ctest.log"
# Programs that a target list leaves unbuilt show up as *_NOT_BUILT placeholders.
timeout 3000 ctest --test-dir "$tree" -j"$jobs" -E '_NOT_BUILT$' --output-on-failure --timeout 900 >"$log" 2>&1
status=$?
tail -40 "$log"

# A report that a test swallowed (a forked child, a handler) still fails the check.
if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log"; then
    grep -nE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log" | head -20
    checks_fail "sanitizer reports in $log"
fi
((status == 0)) || checks_fail "tests failed under AddressSanitizer (log: $log)"
checks_passed
