#!/usr/bin/env bash
# The battery's VST3 tests, cross-built, loading the Windows VST3 under wine through the framework's
# Windows VST3 host. Usage: battery.sh BUILD_WINDOWS_DIR [GTEST ARGUMENTS]
# Run it on a display of its own (tests/editor/run-on-own-display.sh): some editors go on the desktop.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export AURVEL_WINDOWS_BUILD="$(realpath "${1:?usage: battery.sh BUILD_WINDOWS_DIR [GTEST ARGUMENTS]}")"
shift
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
battery="$AURVEL_WINDOWS_BUILD/aurvel_windows_battery.exe"
[[ -f $battery ]] || { echo "battery: $battery is not built"; exit 1; }
wine "$battery" --gtest_color=no "$@" 2>&1 | tr -d '\r'
exit "${PIPESTATUS[0]}"
