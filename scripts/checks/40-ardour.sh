#!/usr/bin/env bash
# The built Aurvel.vst3 and Aurvel.lv2 in a real host: Ardour 7, headless, through the session scripts
# in tests/hosts/ardour. Checks what Ardour's scanner records, that exports line up with their input at
# several rates, programs, settings and bypass, that an export matches the command line's render of the
# same input, and that the plug-in's state survives a project save and reopen, in both formats.
#
# Environment: AURVEL_ARDOUR_JOBS (Ardour sessions run at once, default 4 or AURVEL_JOBS when fewer), and
# what lib/checks.sh reads.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init ardour
host="$root/tests/hosts/ardour/run.sh"
sessions="${AURVEL_ARDOUR_JOBS:-$((jobs < 4 ? jobs : 4))}"

skip() { echo "skip: $*"; exit 0; }

# Ardour comes from the distribution; without it this check can only be skipped when the
# distribution has no package for it or this user may not install one.
ensure_ardour() {
    [ -x /usr/bin/ardour7-lua ] && [ -x /usr/lib/ardour7/ardour-vst3-scanner ] && return 0
    command -v apt-get >/dev/null || skip "Ardour 7 is not installed and there is no apt-get to install it"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo -n true 2>/dev/null || skip "Ardour 7 is not installed and this user cannot install packages"
        sudo=(sudo -n)
    fi
    if ! apt-cache policy ardour 2>/dev/null | grep -q 'Candidate: [0-9]'; then
        timeout 300 "${sudo[@]}" apt-get update -qq >/dev/null 2>&1
        apt-cache policy ardour 2>/dev/null | grep -q 'Candidate: [0-9]' \
            || skip "Ardour 7 is not installed and no 'ardour' package is available"
    fi
    echo "installing ardour"
    DEBIAN_FRONTEND=noninteractive timeout 1200 "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        -o DPkg::Lock::Timeout=900 ardour >/dev/null || checks_fail "apt-get install ardour failed"
    [ -x /usr/bin/ardour7-lua ] || checks_fail "ardour installed but /usr/bin/ardour7-lua is missing"
}

ensure_ardour
[ -d "$build" ] || checks_fail "no build directory at $build"
vst3="$(checks_artefact Aurvel_VST3 -path '*/Aurvel_artefacts/*/VST3/Aurvel.vst3' -type d -prune)"
[ -n "$vst3" ] || checks_fail "no Aurvel.vst3 in $build"
lv2="$(checks_artefact aurvel_lv2_plugin -path '*/lv2/Aurvel.lv2' -type d -prune)"
[ -n "$lv2" ] || checks_fail "no Aurvel.lv2 in $build"
wavcheck="$(checks_artefact aurvel-wavcheck -name aurvel-wavcheck -type f -perm -u+x)"
[ -n "$wavcheck" ] || checks_fail "no aurvel-wavcheck in $build"
cli="$(find "$build" -name aurvel-cli -type f -perm -u+x 2>/dev/null | head -n 1)"
echo "bundles: $vst3, $lv2"

work="$(mktemp -d "${TMPDIR:-/tmp}/aurvel-ardour-check.XXXXXX")"
checks_on_exit 'rm -rf "$work"'

for rate in 44100 48000 96000; do
    "$wavcheck" stimulus "$work/stimulus-$rate.wav" "$rate" || checks_fail "could not write the stimulus"
done

#------------------------------------------------------------------------------
# Every Ardour run works in its own sandbox, so independent runs go side by side.

# The top of the crashing thread's stack in a core that a session left in the current folder.
crash_backtrace() {
    local core
    core="$(find . -maxdepth 1 -name 'core*' -type f | head -n 1)"
    [ -n "$core" ] || { echo "(no core dump to read: the system's core pattern or limit kept it)"; return; }
    if command -v gdb >/dev/null; then
        echo "the crashing thread, from its core dump:"
        timeout 120 gdb -batch -nx -ex "bt 12" /usr/lib/ardour7/luasession "$core" 2>/dev/null | awk '/^#/ && !seen[$1]++'
    else
        echo "(a core dump was left, but there is no gdb to read it)"
    fi
    rm -f "$core"
}

run() { # run NAME MODE BUNDLE ARGS...: start a session run in the background
    local name="$1"
    shift
    while [ "$(jobs -rp | wc -l)" -ge "$sessions" ]; do wait -n; done
    (
        # Each session works in a folder of its own, where a core dump it leaves can be read.
        mkdir -p "$work/$name.cwd" && cd "$work/$name.cwd" || exit
        ulimit -c unlimited 2>/dev/null
        timeout 240 "$host" "$@" >"$work/$name.log" 2>&1
        rc=$?
        # Ardour 7.3's session process now and then dies by a signal in its own process graph
        # (SIGSEGV in ARDOUR::GraphNode::finish on the engine's process thread, just after the track is
        # added, once while the LV2 library was still being relocated, so before any plug-in code ran;
        # 2 of 1425 sessions, both formats, three at once): such a run goes again once, and the first
        # run's log and stack are printed as a warning, so the crash stays visible and new ones show where.
        if ((rc > 128 && rc != 124)); then
            { cat "$work/$name.log"; crash_backtrace; } >"$work/$name.crashed.log"
            ulimit -c 0
            timeout 240 "$host" "$@" >"$work/$name.log" 2>&1
            rc=$?
        fi
        echo "$rc" >"$work/$name.rc"
    ) &
}

# Normalised values, as Ardour sets VST3 parameters: (plain - minimum) / (maximum - minimum); an LV2
# control port, set by its name, takes its plain value, as the command line does.
settings=(--set Push=0.6 --set "EQ Low=0.75" --set "EQ Presence=0.4" --set Punch=0.7 --set Glue=0
          --set Drive=0.25 --set Ceiling=0.5 --set Mix=0.8 --set "Width High=0.8")
plain_settings=(--set push=120 --set low=3 --set presence=-1.2 --set punch=40 --set glue=0
                --set drive=25 --set ceiling=-1.5 --set mix=80 --set whigh=120)
lv2_settings=(--set Push=120 --set "EQ Low=3" --set "EQ Presence=-1.2" --set Punch=40 --set Glue=0
              --set Drive=25 --set Ceiling=-1.5 --set Mix=80 --set "Width High=120")
state_settings=(--set Push=0.685 --set "EQ Low=0.7" --set "EQ Low-Mid=0.45" --set "EQ Mid=0.55"
                --set "EQ Presence=0.2" --set "EQ Air=0.95" --set Punch=0.3 --set Glue=1
                --set "Width Low=0.4" --set "Width Low-Mid=0.6" --set "Width High-Mid=0.9"
                --set "Width High=1" --set Ceiling=0.2 --set Drive=0.12 --set Limiter=1 --set Mix=0.73
                --set Target=1)
lv2_state_settings=(--set Push=137 --set "EQ Low=2.4" --set "EQ Low-Mid=-0.6" --set "EQ Mid=0.6"
                    --set "EQ Presence=-3.6" --set "EQ Air=5.4" --set Punch=-40 --set Glue=3 --set "Width Low=40"
                    --set "Width Low-Mid=90" --set "Width High-Mid=135" --set "Width High=150" --set Ceiling=-2.4
                    --set Drive=12 --set Limiter=1 --set Mix=73 --set Target=2)
state_values=(push=137.0 low=2.4 lowmid=-0.6 mid=0.6 presence=-3.6 air=5.4 punch=-40.0 glue=3.0 wlow=40.0
              wlowmid=90.0 whimid=135.0 whigh=150.0 ceiling=-2.4 drive=12.0 limit=1.0 mix=73.0 target=2.0)

# Real hosts often run a 256-sample cycle, smaller than the dummy engine's own 1024.
block=256
s48="$work/stimulus-48000.wav"
export_run() { # export_run NAME BUNDLE INPUT ARGS...
    local name="$1" bundle="$2" input="$3"
    shift 3
    run "$name" export "$bundle" --input "$input" --output "$work/$name.wav" --settle 600 --block "$block" "$@"
}
export_run default "$vst3" "$s48"
export_run program4 "$vst3" "$s48" --program 4
export_run settings "$vst3" "$s48" "${settings[@]}"
export_run rate44100 "$vst3" "$work/stimulus-44100.wav"
export_run rate96000 "$vst3" "$work/stimulus-96000.wav"
export_run bypass "$vst3" "$s48" --set Bypass=1
export_run push0 "$vst3" "$s48" --set Push=0
run state reopen "$vst3" --settle 600 "${state_settings[@]}"
run state-program reopen "$vst3" --settle 600 --program 1 --set Push=0.685 --set Drive=0.3 --set Glue=0 --set "EQ Air=0.25"
export_run lv2-default "$lv2" "$s48"
export_run lv2-program4 "$lv2" "$s48" --program 4
export_run lv2-settings "$lv2" "$s48" "${lv2_settings[@]}"
export_run lv2-rate96000 "$lv2" "$work/stimulus-96000.wav"
# Push held at 100 until a ramp to 150 over frames 70000 to 72000 of the 144000, during the tones.
automation_ramp=(70000 72000)
export_run lv2-automation "$lv2" "$s48" \
    --automate "push:100@0,100@${automation_ramp[0]},150@${automation_ramp[1]},150@144000"
run lv2-state reopen "$lv2" --settle 600 "${lv2_state_settings[@]}"
run lv2-state-program reopen "$lv2" --settle 600 --program 1 --set Push=137 --set Drive=30 --set Glue=0 --set "EQ Air=-3"
# A session saved with the framework's earlier LV2 build of 2.0.0, which has no port values: it must
# open with its settings, preset name and tab locks, and save them again.
mkdir -p "$work/framework-session"
cp -r "$root/tests/hosts/lv2/fixtures/framework-session" "$work/framework-session/framework-lv2"
run lv2-framework-session resave "$lv2" --settle 600 --session "$work/framework-session/framework-lv2/framework-lv2"

# The scanner is quick and needs no session: run it while the sessions start.
scan_log="$work/scan.log"
timeout 60 "$host" scan "$vst3" >"$scan_log" 2>&1
scan_rc=$?

# Ardour activates the plug-in afresh before an export and runs it over one latency of silence, and
# sometimes whole engine cycles of silence, before the range; the glue's millisecond peak windows
# count from that activation, so the command line renders the same input behind each of those
# amounts of silence, and the export must match one of them.
cli_pads=(88 $((88 + block)) $((88 + 2 * block)))
cli_outputs=()
cli_render() { # cli_render NAME ARGS...: the command line's renders of the 48 kHz stimulus
    local name="$1" pad
    shift
    for pad in "${cli_pads[@]}"; do
        "$cli" render "$work/stimulus-48000-pad$pad.wav" "$work/cli-$name-pad$pad.wav" --bits 32f "$@" \
            >"$work/cli-$name.log" 2>&1 || return
    done
    cli_outputs+=("$name")
}
if [ -n "$cli" ]; then
    for pad in "${cli_pads[@]}"; do
        "$wavcheck" pad "$s48" "$work/stimulus-48000-pad$pad.wav" "$pad" || checks_fail "could not write the padded stimulus"
    done
    cli_render default
    cli_render program4 --program 4
    cli_render settings "${plain_settings[@]}"
fi

wait

#------------------------------------------------------------------------------

scan_field() { sed -n "s/^$1: //p" "$scan_log"; }
scan_expected="classes=1 name=Aurvel vendor=Kestrow category=Fx|Dynamics|Mastering version=2.0.0 n_inputs=2 n_outputs=2 n_midi_inputs=0 n_midi_outputs=0"
scan_wrong=""
for pair in $scan_expected; do
    [ "$(scan_field "${pair%%=*}")" = "${pair#*=}" ] || scan_wrong+=" ${pair%%=*}='$(scan_field "${pair%%=*}")'"
done
if [ "$scan_rc" = 0 ] && [ -z "$scan_wrong" ]; then
    checks_ok "scan: one effect \"Aurvel\" by \"Kestrow\", Fx|Dynamics|Mastering, 2.0.0, 2 in / 2 out, no MIDI"
else
    checks_not_ok "scan: Ardour's scanner did not record the expected identity:${scan_wrong:- exit $scan_rc}"
    checks_show 25 <"$scan_log"
fi

run_passed() { # run_passed NAME: the run's own checks passed
    local rc
    if [ -f "$work/$1.crashed.log" ]; then
        echo "warn: $1: Ardour's session process died by a signal on the first run, so it ran again; its log and stack:"
        checks_show 30 <"$work/$1.crashed.log"
    fi
    rc="$(cat "$work/$1.rc" 2>/dev/null || echo none)"
    if [ "$rc" = 0 ]; then
        checks_ok "$1: Ardour run passed its own checks ($(sed -n 's/^total: //p' "$work/$1.log"))"
        return 0
    fi
    checks_not_ok "$1: Ardour run failed (exit $rc)"
    checks_show 25 <"$work/$1.log"
    return 1
}

check_latency() { # check_latency NAME SAMPLES
    local got
    got="$(sed -n 's/^latency after set: plugin=\([0-9]*\) .*/\1/p' "$work/$1.log")"
    if [ "$got" = "$2" ]; then checks_ok "$1: Ardour sees a latency of $2 samples"; else checks_not_ok "$1: Ardour sees a latency of '${got}' samples, expected $2"; fi
}

# Processing reshapes a click (at push 100 its largest swing comes a sample after its start), so the
# output must start exactly where each input click starts.
check_onset() { # check_onset NAME INPUT
    local out
    if out="$("$wavcheck" onset "$2" "$work/$1.wav" 2>&1)"; then
        checks_ok "$1: the export starts with each input click ($(printf '%s' "$out" | tr '\n' ';' | sed 's/;$//'))"
    else
        checks_not_ok "$1: the export does not start with the input clicks: $(printf '%s' "$out" | tr '\n' ';')"
    fi
}

check_state_values() { # check_state_values NAME KEY ID=VALUE...: plain values in the plug-in's state XML
    local name="$1" key="$2" pair id want got xml
    shift 2
    xml="$(grep "^$key: " "$work/$name.log")"
    for pair in "$@"; do
        id="${pair%%=*}" want="${pair#*=}"
        got="$(printf '%s' "$xml" | sed -n "s/.*<PARAM id=\"$id\" value=\"\([^\"]*\)\".*/\1/p")"
        # The state holds single-precision values written out as doubles, so -2.4 reads -2.400000095367432.
        if [ -n "$got" ] && awk -v a="$got" -v b="$want" 'BEGIN { d = a - b; exit !(d < 1e-4 && d > -1e-4) }'; then
            checks_ok "$name: $key holds $id = $want"
        else
            checks_not_ok "$name: $key holds $id = '${got}', expected $want"
        fi
    done
}

check_state_names() { # check_state_names NAME KEY PRESET PROGRAM
    if grep -q "^$2: .*preset=\"$3\" program=\"$4\"" "$work/$1.log"; then
        checks_ok "$1: $2 names preset \"$3\", program $4"
    else
        checks_not_ok "$1: $2 does not name preset \"$3\", program $4"
    fi
}

check_equal() { # check_equal NAME REFERENCE TEST WHAT: sample for sample, at lag 0
    local out rc
    out="$("$wavcheck" compare "$2" "$3" --lag 0 --tolerance 0 2>&1)"
    rc=$?
    if [ "$rc" = 0 ]; then checks_ok "$1: $4 ($out)"; else checks_not_ok "$1: $4 ($out; best $("$wavcheck" compare "$2" "$3" --max-lag 512 2>&1))"; fi
}

check_like_cli() { # check_like_cli NAME RENDER: the export matches the command line's render to 1e-6
    local out
    case " ${cli_outputs[*]} " in
        *" $2 "*) ;;
        *)
            if [ -z "$cli" ]; then
                echo "skip: $1: no aurvel-cli in $build"
            else
                checks_not_ok "$1: aurvel-cli render failed"
                checks_show 10 <"$work/cli-$2.log"
            fi
            return
            ;;
    esac
    local pad tried=()
    for pad in "${cli_pads[@]}"; do
        if out="$("$wavcheck" compare "$work/$1.wav" "$work/cli-$2-pad$pad.wav" --lag "$pad" --tolerance 1e-6 2>&1)"; then
            checks_ok "$1: Ardour's export matches aurvel-cli render after $pad samples of silence ($out)"
            return
        fi
        tried+=("after $pad: $out")
    done
    checks_not_ok "$1: Ardour's export against aurvel-cli render: ${tried[*]}"
}

# Automation of push: the export equals the command line's render at push 100 up to the ramp and leaves
# it within the ramp (a cycle before its start at the earliest, as Ardour sets a port once a cycle), by
# far more than rounding.
check_automation() { # check_automation NAME
    local pad out first after best=-2 best_out=""
    for pad in "${cli_pads[@]}"; do
        out="$("$wavcheck" diverge "$work/$1.wav" "$work/cli-default-pad$pad.wav" --lag "$pad" --tolerance 1e-6 2>&1)"
        first="$(printf '%s' "$out" | sed -n 's/^first-difference=\(-\?[0-9]*\) .*/\1/p')"
        if [ -n "$first" ] && ((first > best)); then best=$first best_out="after $pad samples of silence: $out"; fi
    done
    after="$(printf '%s' "$best_out" | sed -n 's/.*largest-after=\([^ ]*\).*/\1/p')"
    if ((best >= automation_ramp[0] - block && best <= automation_ramp[1])) \
        && awk -v a="${after:-0}" 'BEGIN { exit !(a > 0.01) }'; then
        checks_ok "$1: automated push leaves the push-100 render within its ramp (${automation_ramp[*]}), $best_out"
    else
        checks_not_ok "$1: automated push against the push-100 render, ramp ${automation_ramp[*]}: ${best_out:-no comparison}"
    fi
}

if run_passed lv2-automation; then
    case " ${cli_outputs[*]} " in
        *" default "*) check_automation lv2-automation ;;
        *) checks_not_ok "lv2-automation: no aurvel-cli render at push 100 to compare with" ;;
    esac
fi

for format in "" lv2-; do
    if run_passed "${format}default"; then
        check_latency "${format}default" 88
        check_onset "${format}default" "$s48"
        check_like_cli "${format}default" default
    fi
    if run_passed "${format}program4"; then
        check_onset "${format}program4" "$s48"
        check_state_values "${format}program4" "plugin state" push=170.0 glue=3.0 drive=20.0 low=0.0 mix=100.0
        check_state_names "${format}program4" "plugin state" "RAP LOUD" 4
        check_like_cli "${format}program4" program4
    fi
    if run_passed "${format}settings"; then
        check_onset "${format}settings" "$s48"
        check_state_values "${format}settings" "plugin state" push=120.0 low=3.0 presence=-1.2 punch=40.0 glue=0.0 \
            drive=25.0 ceiling=-1.5 mix=80.0 whigh=120.0
        check_like_cli "${format}settings" settings
    fi
    if run_passed "${format}rate96000"; then
        check_latency "${format}rate96000" 160
        check_onset "${format}rate96000" "$work/stimulus-96000.wav"
    fi
    if run_passed "${format}state"; then
        check_state_values "${format}state" "resaved state" "${state_values[@]}"
    fi
    if run_passed "${format}state-program"; then
        check_state_values "${format}state-program" "resaved state" push=137.0 drive=30.0 glue=0.0 air=-3.0
        check_state_names "${format}state-program" "resaved state" STREAMING 1
    fi
done

if run_passed lv2-framework-session; then
    check_state_values lv2-framework-session "resaved state" push=137.0 low=2.4 glue=3.0 ceiling=-2.4 whigh=120.0 \
        drive=12.0 mix=73.0 air=-1.0 wlowmid=100.0
    check_state_names lv2-framework-session "resaved state" WARM 7
    if grep -q '^resaved state: .*locks="9"' "$work/lv2-framework-session.log"; then
        checks_ok "lv2-framework-session: the resaved state keeps the EQ and WIDTH tab locks"
    else
        checks_not_ok "lv2-framework-session: the resaved state lost the tab locks"
    fi
fi

if run_passed rate44100; then
    check_latency rate44100 82
    check_onset rate44100 "$work/stimulus-44100.wav"
fi

if run_passed bypass; then
    check_latency bypass 88
    check_equal bypass "$s48" "$work/bypass.wav" "the bypassed export equals the input"
fi

if run_passed push0; then
    check_equal push0 "$s48" "$work/push0.wav" "at push 0 the export equals the input"
fi

checks_finish
