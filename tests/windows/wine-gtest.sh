#!/usr/bin/env bash
# Runs one of the cross-built GoogleTest programs under wine: the battery, which loads the Windows
# VST3 through the framework's Windows VST3 host, or the processor's real-time tests.
# Usage: wine-gtest.sh BUILD_WINDOWS_DIR PROGRAM [GTEST ARGUMENTS]
# Run the battery on a display of its own (tests/editor/run-on-own-display.sh): some editors go on
# the desktop.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
AURVEL_WINDOWS_BUILD="$(realpath "${1:?usage: wine-gtest.sh BUILD_WINDOWS_DIR PROGRAM [GTEST ARGUMENTS]}")"
export AURVEL_WINDOWS_BUILD
program="$AURVEL_WINDOWS_BUILD/${2:?usage: wine-gtest.sh BUILD_WINDOWS_DIR PROGRAM [GTEST ARGUMENTS]}.exe"
shift 2
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
[[ -f $program ]] || { echo "wine-gtest: $program is not built"; exit 1; }
wine "$program" --gtest_color=no "$@" 2>&1 | tr -d '\r'
exit "${PIPESTATUS[0]}"
