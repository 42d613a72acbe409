#!/usr/bin/env bash
# The standalone program's "Reset to default state", chosen from its window's "Options" menu with the
# mouse: the program stays up, the rebuilt editor paints, the input-muted notice stays, and the state it
# saves when its window is closed is the default one (DEFAULT, push 100, no locks), not the seeded one.
# Runs on a virtual display of its own with a throw-away home folder and no sound card.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init 55-standalone-reset
name=$checks_name
source "$checks_lib/window.sh"

if [[ ${1:-} != --on-display ]]; then
    seeder="$build/tests/hosts/standalone/aurvel-standalone-state"
    export AURVEL_READER="$build/tests/hosts/standalone/aurvel-standalone-settings"
    checks_need_files "$seeder" "$AURVEL_READER"
    checks_need_commands Xvfb xdotool import python3
    standalone_prepare
    # The program's process id is kept in a file, so that it is ended even when the time-out kills the runner.
    checks_on_exit '[[ -s $work/pid ]] && kill -9 "$(cat "$work/pid")" 2> /dev/null; rm -rf "$work"'

    # Away from every default: push 150, other settings moved, the preset "MY SONG", EQ and WIDTH locked.
    "$seeder" seed "$HOME/.config/Aurvel.settings" > /dev/null || { echo "$name: could not seed the settings"; exit 1; }
    checks_on_own_display 70 bash "${BASH_SOURCE[0]}" --on-display || exit
    checks_passed
    exit 0
fi

# From here on the display is the runner's own.
settings="$HOME/.config/Aurvel.settings"
pid=""
trap '[[ -n $pid ]] && kill "$pid" 2> /dev/null; exit 143' TERM INT
fail() { # what went wrong, printed last so that it is the line a reader sees
    [[ -n $pid ]] && kill "$pid" 2> /dev/null
    echo "--- program output"; cat "$AURVEL_WORK/app.log"
    echo "$name: $*"
    exit 1
}

"$AURVEL_APP" > "$AURVEL_WORK/app.log" 2>&1 &
pid=$!
echo "$pid" > "$AURVEL_WORK/pid"
window=$(standalone_find_window Aurvel 15) || fail "no window appeared"
before="$AURVEL_SHOTS/standalone-reset-before.png"
standalone_wait_painted "$window" "$before" "$name: seeded" || fail "the seeded editor did not paint"
notice=$(standalone_notice_pixels "$before")
((notice >= 10000)) || fail "the input-muted notice is not shown before the reset ($notice pixels)"
echo "$name: seeded: the input-muted notice shows ($notice of its pixels)"

standalone_choose_reset "$window" "$AURVEL_SHOTS/standalone-reset-menu.png" "$name" || fail "could not choose the reset"
sleep 1
kill -0 "$pid" 2> /dev/null || { wait "$pid"; fail "the program ended after the reset, status $?"; }
window=$(standalone_find_window Aurvel 5) || fail "the window is gone after the reset"
after="$AURVEL_SHOTS/standalone-reset-after.png"
standalone_wait_painted "$window" "$after" "$name: reset" || fail "the editor did not paint after the reset"
# The new editor shows another preset name, knob and locks, so a good part of the picture must change.
changed=$("$AURVEL_CONVERT" "$before" "$after" -compose difference -composite -colorspace gray -threshold 8% \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2> /dev/null)
echo "$name: $changed pixels differ from before the reset"
((${changed:-0} >= 2000)) || fail "the editor looks the same as before the reset"
notice=$(standalone_notice_pixels "$after")
((notice >= 10000)) || fail "the input-muted notice is gone after the reset ($notice pixels)"
echo "$name: reset: the input-muted notice still shows ($notice of its pixels)"

standalone_close_and_wait "$window" "$pid" 10 "$name" || fail "did not quit cleanly"
pid=""
rm -f "$AURVEL_WORK/pid"
"$AURVEL_READER" check-defaults "$settings" \
    || { echo "--- settings"; cat "$settings"; echo "$name: the saved state is not the default one"; exit 1; }
