#!/usr/bin/env bash
# The standalone program as a JACK client on a private dummy server (no sound card, no real-time): it
# opens its "Aurvel" ports, processes a test signal played into them (finite, not silent, louder than
# what went in at the default push), still does after "Reset to default state" from its Options menu,
# and keeps its JACK setup and unmuted input when its window is closed. Runs on a virtual display of its
# own with a throw-away home folder; jackd and every client are ended on the way out.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init 56-standalone-jack
name=$checks_name
source "$checks_lib/window.sh"

if [[ ${1:-} != --on-display ]]; then
    export AURVEL_SETTINGS_TOOL="$build/tests/hosts/standalone/aurvel-standalone-settings" \
        AURVEL_PROBE="$build/tests/hosts/standalone/aurvel-jack-probe"
    checks_need_files "$AURVEL_SETTINGS_TOOL" "$AURVEL_PROBE"
    checks_need_commands jackd jack_lsp jack_connect jack_disconnect Xvfb xdotool import python3
    standalone_prepare
    jackd_pid=""
    stop_all() {
        local file pid _
        # The program and the probe are recorded in files, so they are ended even when the time-out kills the runner.
        for file in "$work/pid" "$work/probe.pid"; do
            [[ -s $file ]] && kill -9 "$(cat "$file")" 2> /dev/null
        done
        if [[ -n $jackd_pid ]]; then
            kill "$jackd_pid" 2> /dev/null
            for _ in $(seq 50); do kill -0 "$jackd_pid" 2> /dev/null || break; sleep 0.1; done
            kill -9 "$jackd_pid" 2> /dev/null
            wait "$jackd_pid" 2> /dev/null
        fi
        rm -rf "$work"
    }
    checks_on_exit stop_all
    # A server of its own, named after this run, so that nothing else on the machine hears or collides with it.
    export JACK_DEFAULT_SERVER="aurvel-check-$$" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1

    jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
    jackd_pid=$!
    for _ in $(seq 100); do
        jack_lsp 2> /dev/null | grep -qx 'system:playback_1' && break
        kill -0 "$jackd_pid" 2> /dev/null || break
        sleep 0.1
    done
    if ! jack_lsp 2> /dev/null | grep -qx 'system:playback_1'; then
        echo "$name: the dummy JACK server did not start"; cat "$work/jackd.log"; exit 1
    fi
    echo "$name: JACK server $JACK_DEFAULT_SERVER, dummy driver at 48000 Hz, 512 frames"

    "$AURVEL_SETTINGS_TOOL" use-jack "$HOME/.config/Aurvel.settings" > /dev/null || { echo "$name: could not write the settings"; exit 1; }
    checks_on_own_display 65 bash "${BASH_SOURCE[0]}" --on-display || exit
    checks_passed
    exit 0
fi

# From here on the display is the runner's own and the JACK server is running.
settings="$HOME/.config/Aurvel.settings"
pid="" probePid=""
trap '[[ -n $pid ]] && kill "$pid" 2> /dev/null; [[ -n $probePid ]] && kill "$probePid" 2> /dev/null; exit 143' TERM INT
fail() { # what went wrong, printed last so that it is the line a reader sees
    echo "--- JACK ports"; jack_lsp -c 2>&1
    [[ -n $probePid ]] && kill "$probePid" 2> /dev/null
    [[ -n $pid ]] && kill "$pid" 2> /dev/null
    echo "--- program output"; cat "$AURVEL_WORK/app.log"
    echo "$name: $*"
    exit 1
}

is_connected() { # port other
    jack_lsp -c "$1" 2> /dev/null | grep -qx "   $2"
}

# Plays the probe's signal through the program for four seconds and judges what comes back.
measure() { # label
    local label=$1 channel _ status shot="$AURVEL_SHOTS/standalone-jack-$1.png"
    "$AURVEL_PROBE" 4 15 > "$AURVEL_WORK/probe.log" 2>&1 &
    probePid=$!
    echo "$probePid" > "$AURVEL_WORK/probe.pid"
    for _ in $(seq 100); do
        grep -q '^ready' "$AURVEL_WORK/probe.log" && break
        kill -0 "$probePid" 2> /dev/null || break
        sleep 0.1
    done
    grep -q '^ready' "$AURVEL_WORK/probe.log" || { cat "$AURVEL_WORK/probe.log"; fail "$label: the probe did not start"; }

    for channel in 1 2; do
        # The framework wires the dummy's silent capture ports to the inputs; only the probe should be heard.
        is_connected "Aurvel:in_$channel" "system:capture_$channel" && jack_disconnect "system:capture_$channel" "Aurvel:in_$channel"
        jack_connect "aurvel-source:out_$channel" "Aurvel:in_$channel" || fail "$label: cannot connect the source to Aurvel:in_$channel"
        jack_connect "Aurvel:out_$channel" "aurvel-capture:in_$channel" || fail "$label: cannot connect Aurvel:out_$channel to the capture"
    done
    for channel in 1 2; do
        is_connected "Aurvel:in_$channel" "aurvel-source:out_$channel" && is_connected "Aurvel:out_$channel" "aurvel-capture:in_$channel" \
            || fail "$label: channel $channel is not wired source -> Aurvel -> capture"
    done
    echo "$name: $label: source -> Aurvel:in_1/in_2, Aurvel:out_1/out_2 -> capture"

    # Mid-way through the recording, so the meter shows the processed signal.
    sleep 2.5
    import -window "$window" "$shot" 2> /dev/null
    playing=$shot

    wait "$probePid"
    status=$?
    probePid=""
    rm -f "$AURVEL_WORK/probe.pid"
    sed "s/^/$name: $label: /" "$AURVEL_WORK/probe.log"
    ((status == 0)) || fail "$label: the audio that came back is not processed"
    kill -0 "$pid" 2> /dev/null || fail "$label: the program ended while playing"
}

"$AURVEL_APP" > "$AURVEL_WORK/app.log" 2>&1 &
pid=$!
echo "$pid" > "$AURVEL_WORK/pid"
window=$(standalone_find_window Aurvel 15) || fail "no window appeared"
quiet="$AURVEL_SHOTS/standalone-jack-start.png"
standalone_wait_painted "$window" "$quiet" "$name: start" || fail "the editor did not paint"
notice=$(standalone_notice_pixels "$quiet")
((notice < 100)) || fail "the input-muted notice shows although the input was unmuted ($notice pixels)"
echo "$name: start: no input-muted notice ($notice of its pixels)"

for _ in $(seq 150); do
    ports=$(jack_lsp 2> /dev/null | grep '^Aurvel:' | sort | tr '\n' ' ')
    [[ $ports == "Aurvel:in_1 Aurvel:in_2 Aurvel:out_1 Aurvel:out_2 " ]] && break
    sleep 0.1
done
echo "$name: ports $ports"
[[ $ports == "Aurvel:in_1 Aurvel:in_2 Aurvel:out_1 Aurvel:out_2 " ]] || fail "the program did not open its four JACK ports"
# The saved device names are "system" both ways, so the framework wires the program to the dummy's ports.
for channel in 1 2; do
    is_connected "Aurvel:out_$channel" "system:playback_$channel" && is_connected "Aurvel:in_$channel" "system:capture_$channel" \
        || fail "channel $channel is not wired to the saved devices' system ports"
done
echo "$name: wired to system:capture_1/2 and system:playback_1/2 as saved"

measure default
# The meter's readings tell a screenshot with the signal playing from the silent one at the start.
changed=$("$AURVEL_CONVERT" "$quiet" "$playing" -compose difference -composite -colorspace gray -threshold 8% \
    -format '%[fx:int(mean*w*h+0.5)]' info: 2> /dev/null)
echo "$name: default: the meter changed $changed pixels while playing, $playing"
((${changed:-0} >= 200)) || fail "the editor's meter did not move while the signal played"

standalone_choose_reset "$window" "$AURVEL_SHOTS/standalone-jack-menu.png" "$name" || fail "could not choose the reset"
sleep 1
kill -0 "$pid" 2> /dev/null || { wait "$pid"; fail "the program ended after the reset, status $?"; }
window=$(standalone_find_window Aurvel 5) || fail "the window is gone after the reset"
standalone_wait_painted "$window" "$AURVEL_SHOTS/standalone-jack-reset.png" "$name: reset" || fail "the editor did not paint after the reset"
measure after-reset

standalone_close_and_wait "$window" "$pid" 10 "$name" || fail "did not quit cleanly"
pid=""
rm -f "$AURVEL_WORK/pid"
"$AURVEL_SETTINGS_TOOL" check-jack "$settings" \
    || { echo "--- settings"; cat "$settings"; echo "$name: the JACK setup was not saved"; exit 1; }
