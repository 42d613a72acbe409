#!/usr/bin/env bash
# Everything that runs on more than one thread, under ThreadSanitizer: programs picked off the
# message thread, state loads on host threads against the message thread's timer and preset
# readers, LISTEN builds and the destructor during one, and the plug-in battery's host calls from
# other threads while audio runs. Builds only the programs that hold those tests.
#
# Environment: AURVEL_TSAN_BUILD_DIR (default $AURVEL_ROOT/build-tsan), and what lib/checks.sh reads.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init tsan
tree="${AURVEL_TSAN_BUILD_DIR:-$root/build-tsan}"

checks_sanitizer_tree "$tree" thread aurvel_threaded_test_programs

# Some of the tests open windows.
checks_display_unless_named || checks_fail "no display for the tests that open windows"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:${TSAN_OPTIONS:-}"
log="$tree/ctest-threaded.log"
# Threaded tests carry "Threaded" in their names; the state and program ones are named for what they race.
checks_sanitizer_ctest "$tree" "$log" 'WARNING: ThreadSanitizer|ThreadSanitizer: reported' \
    -R 'Threaded|StateThreads\.|OffThread|WhileAudioRuns'

grep -q 'tests passed' "$log" || checks_fail "no threaded tests ran (log: $log)"
# The state loads are the reason this step exists; a filter that stopped matching them must not pass quietly.
grep -q 'StateThreads\.' "$log" || checks_fail "the threaded state tests did not run (log: $log)"
checks_passed
