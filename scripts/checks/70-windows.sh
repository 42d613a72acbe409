#!/usr/bin/env bash
# The Windows x64 build: cross-builds the deliverables, the zip and the Windows test programs
# (scripts/build-windows --tests), checks the binaries, then under wine: aurvel-cli.exe against the
# Linux CLI that the test command built in build/, its batches, pipes and Ctrl-C, file names beyond
# ASCII, user presets in the Windows Documents folder, the battery on the VST3, the processor's
# allocation and lock counts, and the standalone program on a virtual display against the Linux one.
#
# Environment: AURVEL_WINDOWS_JOBS (the cross build's jobs, default AURVEL_JOBS), and what
# lib/checks.sh reads.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init 70-windows
out="$root/build-windows"
linux="$build"
started=$SECONDS

AURVEL_WINDOWS_JOBS="${AURVEL_WINDOWS_JOBS:-$jobs}" bash "$root/scripts/build-windows" --tests || { echo "70-windows: the Windows build failed"; exit 1; }
built=$SECONDS
echo "70-windows: built in $((built - started)) s"
# The Linux programs to compare with; the test command has built them already.
cmake --build "$linux" --target aurvel-cli Aurvel_Standalone aurvel-standalone-state >/dev/null \
    || { echo "70-windows: the Linux programs to compare with do not build"; exit 1; }

results=()
status=0
step() { # name, command...: runs one part, timed, and notes how it went
    local name=$1 from=$SECONDS
    shift
    echo
    echo "70-windows: $name"
    if "$@"; then
        results+=("$name: ok ($((SECONDS - from)) s)")
    else
        results+=("$name: FAILED ($((SECONDS - from)) s)")
        status=1
    fi
}
own_display="$root/tests/editor/run-on-own-display.sh"
step binaries bash "$root/tests/windows/check-binaries.sh" "$out"
step cli-renders bash "$root/tests/windows/cli-renders.sh" "$linux/hosts/cli/aurvel-cli" "$out/aurvel-cli.exe"
step cli-streams bash "$root/tests/windows/cli-streams.sh" "$linux/hosts/cli/aurvel-cli" "$out/aurvel-cli.exe"
step cli-names bash "$root/tests/windows/cli-names.sh" "$linux/hosts/cli/aurvel-cli" "$out/aurvel-cli.exe"
step user-presets bash "$root/tests/windows/user-presets.sh" "$out/aurvel-cli.exe"
step battery timeout --kill-after=10 300 "$own_display" bash "$root/tests/windows/wine-gtest.sh" "$out" aurvel_windows_battery
# The shared self-test of the counting hooks expects no lock on a thread that starts and joins another,
# which the Windows threads library takes; the Windows hooks have their own self-tests instead.
step realtime timeout --kill-after=10 300 bash "$root/tests/windows/wine-gtest.sh" "$out" aurvel_windows_realtime_tests \
    --gtest_filter=-RealtimeWatch.SeesAnAllocationAndALockOnTheWatchedThreadOnly
step standalone timeout --kill-after=10 300 "$own_display" bash "$root/tests/windows/standalone.sh" "$out" "$linux"

# Nothing of wine stays running after the check.
WINEPREFIX="$out/wine-prefix" wineserver -k 2>/dev/null

echo
for line in "${results[@]}"; do echo "70-windows: $line"; done
echo "70-windows: built in $((built - started)) s, tested under wine in $((SECONDS - built)) s"
exit $status
