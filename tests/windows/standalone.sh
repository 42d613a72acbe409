#!/usr/bin/env bash
# Aurvel.exe under wine on a virtual display: it shows the editor as the Linux standalone does (same
# size, same theme colours, nearly the same pixels), quits from its close button, and starts again
# with the settings it saved in the Windows application-data folder. Runs the Linux standalone for
# the picture to compare with. Usage: standalone.sh BUILD_WINDOWS_DIR LINUX_BUILD_DIR
# Run it on a display of its own (tests/editor/run-on-own-display.sh).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="$(realpath "${1:?usage: standalone.sh BUILD_WINDOWS_DIR LINUX_BUILD_DIR}")"
linux_build="$(realpath "${2:?usage: standalone.sh BUILD_WINDOWS_DIR LINUX_BUILD_DIR}")"
export AURVEL_WINDOWS_BUILD="$out"
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
windows_tool="$out/aurvel-standalone-state.exe"
linux_app="$linux_build/hosts/Aurvel_artefacts/Release/Standalone/Aurvel"
linux_tool="$linux_build/tests/hosts/standalone/aurvel-standalone-state"
shots="$out/screenshots"
mkdir -p "$shots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "standalone: $*"; failures=$((failures + 1)); }

for needed in "$out/Aurvel.exe" "$windows_tool" "$linux_app" "$linux_tool"; do
    [[ -x $needed ]] || { echo "standalone: $needed is not built"; exit 1; }
done

# The Windows folders, as the program sees them and as they lie in the wine prefix.
appdata="$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')"
appdata_unix="$(winepath -u "$appdata" 2>/dev/null)"
[[ -n $appdata && -d $appdata_unix ]] || { echo "standalone: wine names no application-data folder"; exit 1; }
settings="$appdata\\Aurvel\\Aurvel.settings"
rm -rf "$appdata_unix/Aurvel" "$appdata_unix/Kestrow"

# ICE's background tells the painted editor from an empty frame.
background_pixels() { convert "$1" -format %c histogram:info:- | grep -i '#080C12' | awk -F: '{ s += $1 } END { print s + 0 }'; }

# label, program and its arguments: screenshots the program's window once it is painted, into
# $shots/label.png, and leaves the program running; its process id is in $program.
show() {
    local label=$1 window attempt colours background
    shift
    xdotool mousemove 0 0 # away from where the last run's close button was
    "$@" >"$work/$label.log" 2>&1 &
    program=$!
    window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Aurvel$' 2>/dev/null | head -n 1)"
    [[ -n $window ]] || { fail "$label: no window appeared"; return 1; }
    for attempt in $(seq 20); do
        sleep 0.5
        timeout 10 import -window "$window" "$shots/$label.png" 2>/dev/null || continue
        colours="$(convert "$shots/$label.png" -format %k info:)"
        background="$(background_pixels "$shots/$label.png")"
        ((colours >= 40 && background >= 150000)) && break
    done
    # The editor's timer brings the lock and HEAR buttons and the status line up to date after the first paint.
    sleep 1
    timeout 10 import -window "$window" "$shots/$label.png" 2>/dev/null
    colours="$(convert "$shots/$label.png" -format %k info:)"
    background="$(background_pixels "$shots/$label.png")"
    echo "standalone: $label: window $window, $colours colours, $background background pixels"
    ((colours >= 40 && background >= 150000)) || { fail "$label: the window looks blank"; return 1; }
    shown_window=$window
}

# Quits the Windows program the way a user does, with one click on the close button its title bar
# draws. Under wine the window and the process stay up for about ten seconds after that click while
# the program shuts down, so a check that clicked again within that time only seemed to need two.
quit_from_close_button() {
    local label=$1 tenths closed=""
    eval "$(xdotool getwindowgeometry --shell "$shown_window")"
    xdotool mousemove $((X + WIDTH - 12)) $((Y + 12)) click 1
    for tenths in $(seq 300); do
        [[ -z $closed ]] && ! xdotool search --onlyvisible --name '^Aurvel$' >/dev/null 2>&1 && closed=$tenths
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program" 2>/dev/null; then
        fail "$label: did not quit within 30 s of one click on its close button"
        kill "$program"
        return 1
    fi
    echo "standalone: $label: quit on one click of its close button, window gone after $((${closed:-$tenths} / 10)) s, process after $((tenths / 10)) s"
    wait "$program" || fail "$label: exited with $?"
}

# The Linux picture to compare with, from a throw-away home.
mkdir -p "$work/home"
if HOME="$work/home" "$linux_tool" seed "$work/home/.config/Aurvel.settings" >/dev/null &&
    HOME="$work/home" show linux "$linux_app"; then
    kill "$program"
    wait "$program" 2>/dev/null
fi

wine "$windows_tool" seed "$settings" >/dev/null 2>&1 || fail "the settings tool could not seed $settings"
[[ -f $appdata_unix/Aurvel/Aurvel.settings && -f $appdata_unix/Kestrow/Aurvel.settings ]] \
    || fail "the settings did not go to the application-data folder"
for label in windows-first windows-restarted; do
    show "$label" wine "$out/Aurvel.exe" && quit_from_close_button "$label"
    result="$(wine "$windows_tool" check "$settings" 2>/dev/null | tr -d '\r')" || fail "$label: $result"
    echo "standalone: $label: $result"
done

# Same layout and colours: the same size, the background as large to within 1%, and few pixels
# apart (the text is drawn by GDI on Windows and by FreeType on Linux, so glyph edges differ).
linux_shot="$shots/linux.png" windows_shot="$shots/windows-restarted.png"
if [[ -f $linux_shot && -f $windows_shot ]]; then
    linux_size="$(identify -format %wx%h "$linux_shot")" windows_size="$(identify -format %wx%h "$windows_shot")"
    [[ $linux_size == "$windows_size" ]] || fail "the window is $windows_size on Windows and $linux_size on Linux"
    linux_background="$(background_pixels "$linux_shot")" windows_background="$(background_pixels "$windows_shot")"
    ((100 * (linux_background - windows_background) <= linux_background &&
      100 * (windows_background - linux_background) <= linux_background)) \
        || fail "the background covers $windows_background pixels on Windows and $linux_background on Linux"
    apart="$(compare -metric AE -fuzz 10% "$linux_shot" "$windows_shot" null: 2>&1)"
    total=$((${linux_size%x*} * ${linux_size#*x}))
    echo "standalone: against Linux: $windows_size, $apart of $total pixels more than 10% apart"
    [[ $apart =~ ^[0-9]+$ ]] && ((100 * apart <= 2 * total)) || fail "the pictures differ in $apart pixels"
fi

((failures == 0)) && echo "standalone: Aurvel.exe under wine shows the editor and keeps its settings"
((failures == 0))
