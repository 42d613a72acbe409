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

# Every test program the build defines, as one goal (tests/CMakeLists.txt), so tests added later are covered.
checks_sanitizer_tree "$tree" address aurvel_test_programs

# Some of the tests open windows.
checks_display_unless_named || checks_fail "no display for the tests that open windows"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp:${UBSAN_OPTIONS:-}"

# Programs that a target list leaves unbuilt show up as *_NOT_BUILT placeholders.
checks_sanitizer_ctest "$tree" "$tree/ctest.log" 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' \
    -E '_NOT_BUILT$'
checks_passed
