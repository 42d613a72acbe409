#!/usr/bin/env bash
# The standalone program on a virtual display with no sound card: it opens and shows the editor, quits
# cleanly when its window is closed, and starts again with the settings, preset name and locks it had,
# and with the window where it was and as large as it was made.
# Uses a throw-away home folder, so the user's own settings and presets are never touched.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init 50-standalone
source "$checks_lib/window.sh"

if [[ ${1:-} == --on-display ]]; then
    # Starts the program, screenshots its painted window, closes it as a window manager would and checks
    # that it ended well and kept its settings.
    run_once() { # label screenshot
        local label=$1 shot="$AURVEL_SHOTS/$2.png" pid window
        "$AURVEL_APP" > "$AURVEL_WORK/$label.log" 2>&1 &
        pid=$!
        if ! window=$(standalone_find_window Aurvel 15); then
            echo "$checks_name: $label run: no window appeared"; kill "$pid"; cat "$AURVEL_WORK/$label.log"; return 1
        fi
        standalone_wait_painted "$window" "$shot" "$checks_name: $label run" || { kill "$pid"; return 1; }
        keep_or_compare_size "$window" "$label" || { kill "$pid"; return 1; }
        standalone_close_as_manager Aurvel "$pid" 10 "$checks_name: $label run" \
            || { cat "$AURVEL_WORK/$label.log"; return 1; }
        "$AURVEL_TOOL" check "$HOME/.config/Aurvel.settings"
    }
    # The first run makes the window larger; the next one must open at that size.
    keep_or_compare_size() { # window label
        local window=$1 label=$2 WIDTH HEIGHT
        if [[ $label == first ]]; then
            xdotool windowsize "$window" 1300 900
            sleep 1.5
            xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=' > "$AURVEL_WORK/size"
            return 0
        fi
        local expected
        expected=$(tr '\n' ' ' < "$AURVEL_WORK/size")
        eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^(WIDTH|HEIGHT)=')"
        [[ "WIDTH=$WIDTH HEIGHT=$HEIGHT " == "$expected" ]] && return 0
        echo "$checks_name: the window came back as WIDTH=$WIDTH HEIGHT=$HEIGHT, not as it was left: $expected"
        return 1
    }
    run_once first standalone-first && run_once restarted standalone
    exit
fi

export AURVEL_TOOL="$build/tests/hosts/standalone/aurvel-standalone-state"
checks_need_files "$AURVEL_TOOL"
checks_need_commands Xvfb xdotool import python3
standalone_prepare
checks_on_exit 'rm -rf "$work"'

"$AURVEL_TOOL" seed "$HOME/.config/Aurvel.settings" || exit 1
checks_on_own_display 60 bash "${BASH_SOURCE[0]}" --on-display || exit
checks_passed
