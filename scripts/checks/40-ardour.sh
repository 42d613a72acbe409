#!/usr/bin/env bash
# The built Aurvel.vst3 in a real host: Ardour 7, headless, through the shared Ardour harness.
# Checks what Ardour's scanner records, that exports line up with their input at several rates,
# programs, settings and bypass, that an export matches the command line's render of the same
# input, and that the plug-in's state survives a project save and reopen.
#
# Environment: AURVEL_ROOT (default: this repository), AURVEL_BUILD_DIR (default $AURVEL_ROOT/build),
# AURVEL_ARDOUR_JOBS (Ardour sessions run at once, default 4).
set -uo pipefail

root="${AURVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
build="${AURVEL_BUILD_DIR:-$root/build}"
harness="$root/../shared/harness/ardour"
jobs="${AURVEL_ARDOUR_JOBS:-4}"
started=$(date +%s.%N)

failures=0
ok() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
skip() { echo "skip: $*"; exit 0; }
die() { echo "FAIL: $*"; exit 1; }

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
        -o DPkg::Lock::Timeout=900 ardour >/dev/null || die "apt-get install ardour failed"
    [ -x /usr/bin/ardour7-lua ] || die "ardour installed but /usr/bin/ardour7-lua is missing"
}

# A build artefact, built on demand when the main build has not made it yet.
artefact() { # artefact TARGET FIND-ARGS...
    local target="$1"
    shift
    local found
    found="$(find "$build" "$@" 2>/dev/null | head -n 1)"
    if [ -z "$found" ]; then
        timeout 1200 cmake --build "$build" --target "$target" >/dev/null 2>&1
        found="$(find "$build" "$@" 2>/dev/null | head -n 1)"
    fi
    printf '%s' "$found"
}

ensure_ardour
[ -x "$harness/process.sh" ] || die "no Ardour harness at $harness"
[ -d "$build" ] || die "no build directory at $build"

bundle="$(artefact Aurvel_VST3 -path '*/Aurvel_artefacts/*/VST3/Aurvel.vst3' -type d -prune)"
[ -n "$bundle" ] || die "no Aurvel.vst3 in $build"
wavcheck="$(artefact aurvel-wavcheck -name aurvel-wavcheck -type f -perm -u+x)"
[ -n "$wavcheck" ] || die "no aurvel-wavcheck in $build"
cli="$(find "$build" -name aurvel-cli -type f -perm -u+x 2>/dev/null | head -n 1)"
echo "bundle: $bundle"

# The plug-in connects to whatever X display it finds (":0" when none is named); one that another
# process shuts down mid-run would end the session, so the runs get a display that does not exist.
export DISPLAY=:65535

work="$(mktemp -d "${TMPDIR:-/tmp}/aurvel-ardour.XXXXXX")"
trap 'rm -rf "$work"' EXIT

for rate in 44100 48000 96000; do
    "$wavcheck" stimulus "$work/stimulus-$rate.wav" "$rate" || die "could not write the stimulus"
done

#------------------------------------------------------------------------------
# Every Ardour run works in its own sandbox, so independent runs go side by side.

run() { # run NAME SCRIPT ARGS...: start a harness run in the background
    local name="$1" script="$2"
    shift 2
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    (
        # A session process that dies of a signal is started again, up to three times in all.
        local rc attempt
        for attempt in 1 2 3; do
            timeout 240 "$harness/$script" "$bundle" "$@" >"$work/$name.log" 2>&1
            rc=$?
            [ "$rc" -ge 128 ] && [ "$rc" != 255 ] || break
            echo "$rc" >>"$work/$name.crashes"
            cp "$work/$name.log" "$work/$name.crash$attempt.log"
        done
        echo "$rc" >"$work/$name.rc"
    ) &
}

# Normalised values, as Ardour sets VST3 parameters: (plain - minimum) / (maximum - minimum).
settings=(--set Push=0.6 --set "EQ Low=0.75" --set "EQ Presence=0.4" --set Punch=0.7 --set Glue=0
          --set Drive=0.25 --set Ceiling=0.5 --set Mix=0.8 --set "Width High=0.8")
cli_settings=(--set push=120 --set low=3 --set presence=-1.2 --set punch=40 --set glue=0
              --set drive=25 --set ceiling=-1.5 --set mix=80 --set whigh=120)
state_settings=(--set Push=0.685 --set "EQ Low=0.7" --set "EQ Low-Mid=0.45" --set "EQ Mid=0.55"
                --set "EQ Presence=0.2" --set "EQ Air=0.95" --set Punch=0.3 --set Glue=1
                --set "Width Low=0.4" --set "Width Low-Mid=0.6" --set "Width High-Mid=0.9"
                --set "Width High=1" --set Ceiling=0.2 --set Drive=0.12 --set Limiter=1 --set Mix=0.73
                --set Target=1)

# Ardour 7.3's luasession now and then dies after an export (heap corruption found in its own
# automation and export code, with a minimal framework plug-in too); it does so less often at a
# 256-sample cycle than at the dummy engine's own 1024, and real hosts often run that small anyway.
block=256
s48="$work/stimulus-48000.wav"
run default process.sh --input "$s48" --output "$work/default.wav" --settle 600 --block "$block"
run program4 process.sh --input "$s48" --output "$work/program4.wav" --program 4 --settle 600 --block "$block"
run settings process.sh --input "$s48" --output "$work/settings.wav" "${settings[@]}" --settle 600 --block "$block"
run rate44100 process.sh --input "$work/stimulus-44100.wav" --output "$work/rate44100.wav" --settle 600 --block "$block"
run rate96000 process.sh --input "$work/stimulus-96000.wav" --output "$work/rate96000.wav" --settle 600 --block "$block"
run bypass process.sh --input "$s48" --output "$work/bypass.wav" --set Bypass=1 --settle 600 --block "$block"
run push0 process.sh --input "$s48" --output "$work/push0.wav" --set Push=0 --settle 600 --block "$block"
run state state.sh "${state_settings[@]}"
run state-program state.sh --program 1 --set Push=0.685 --set Drive=0.3 --set Glue=0 --set "EQ Air=0.25"

# The scanner is quick and needs no session: run it while the sessions start.
scan_log="$work/scan.log"
timeout 60 "$harness/scan.sh" "$bundle" --expect classes=1 --expect name=Aurvel --expect vendor=Kestrow \
    --expect "category=Fx|Dynamics|Mastering" --expect version=2.0.0 --expect audio-in=2 --expect audio-out=2 \
    --expect midi-in=0 --expect midi-out=0 >"$scan_log" 2>&1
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
        "$wavcheck" pad "$s48" "$work/stimulus-48000-pad$pad.wav" "$pad" || die "could not write the padded stimulus"
    done
    cli_render default
    cli_render program4 --program 4
    cli_render settings "${cli_settings[@]}"
fi

wait

#------------------------------------------------------------------------------

show_log() { sed 's/^/    | /' "$1" | tail -n "${2:-25}"; }

if [ "$scan_rc" = 0 ]; then
    ok "scan: one effect \"Aurvel\" by \"Kestrow\", Fx|Dynamics|Mastering, 2.0.0, 2 in / 2 out"
else
    fail "scan: Ardour's scanner did not record the expected identity"
    grep -E '^(FAIL|error|class 0)' "$scan_log" | sed 's/^/    | /'
fi

harness_passed() { # harness_passed NAME: the run's own checks passed
    local rc crash
    if [ -f "$work/$1.crashes" ]; then
        for crash in $(cat "$work/$1.crashes"); do
            echo "warn: $1: Ardour's session process died (exit $crash, SIG$(kill -l $((crash - 128)) 2>/dev/null)); run again"
        done
        show_log "$work/$1.crash1.log" 4
    fi
    rc="$(cat "$work/$1.rc" 2>/dev/null || echo none)"
    if [ "$rc" = 0 ]; then
        ok "$1: Ardour run passed its own checks ($(sed -n 's/^total: //p' "$work/$1.log"))"
        return 0
    fi
    fail "$1: Ardour run failed (exit $rc)"
    show_log "$work/$1.log"
    return 1
}

check_latency() { # check_latency NAME SAMPLES
    local got
    got="$(sed -n 's/^latency after set: plugin=\([0-9]*\) .*/\1/p' "$work/$1.log")"
    [ -n "$got" ] || got="$(sed -n 's/^latency: plugin=\([0-9]*\) .*/\1/p' "$work/$1.log")"
    if [ "$got" = "$2" ]; then ok "$1: Ardour sees a latency of $2 samples"; else fail "$1: Ardour sees a latency of '${got}' samples, expected $2"; fi
}

check_lag() { # check_lag NAME: each output channel lines up with its own input channel
    local channel line lag corr
    for channel in L R; do
        line="$(grep "^out $channel:" "$work/$1.log")"
        lag="$(printf '%s' "$line" | sed -n "s/.*vs in $channel: lag=\(-\{0,1\}[0-9]*\) corr=.*/\1/p")"
        corr="$(printf '%s' "$line" | sed -n "s/.*vs in $channel: lag=-\{0,1\}[0-9]* corr=\(-\{0,1\}[0-9.]*\).*/\1/p")"
        if [ "$lag" = 0 ] && awk -v c="$corr" 'BEGIN { exit !(c > 0.5) }'; then
            ok "$1: out $channel lines up with in $channel (lag=0 corr=$corr)"
        else
            fail "$1: out $channel against in $channel: ${line:-no analysis line}"
        fi
    done
}

# Processing reshapes a click (at push 100 its largest swing comes a sample after its start), so
# the harness's correlation lag says little there; instead the output must start exactly where
# each input click starts. The harness's lag is shown for reference.
check_onset() { # check_onset NAME INPUT
    local out
    if out="$("$wavcheck" onset "$2" "$work/$1.wav" 2>&1)"; then
        ok "$1: the export starts with each input click ($(printf '%s' "$out" | tr '\n' ';' | sed 's/;$//'))"
    else
        fail "$1: the export does not start with the input clicks: $(printf '%s' "$out" | tr '\n' ';')"
    fi
    grep -E '^out [LR]:' "$work/$1.log" | sed 's/^/    harness: /'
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
            ok "$name: $key holds $id = $want"
        else
            fail "$name: $key holds $id = '${got}', expected $want"
        fi
    done
}

check_equal() { # check_equal NAME REFERENCE TEST WHAT: sample for sample, at lag 0
    local out rc
    out="$("$wavcheck" compare "$2" "$3" --lag 0 --tolerance 0 2>&1)"
    rc=$?
    if [ "$rc" = 0 ]; then ok "$1: $4 ($out)"; else fail "$1: $4 ($out; best $("$wavcheck" compare "$2" "$3" --max-lag 512 2>&1))"; fi
}

check_like_cli() { # check_like_cli NAME: the export matches the command line's render to 1e-6
    local out
    case " ${cli_outputs[*]} " in
        *" $1 "*) ;;
        *)
            if [ -z "$cli" ]; then
                echo "skip: $1: no aurvel-cli in $build"
            elif ! "$cli" --help 2>&1 | grep -q render; then
                echo "skip: $1: aurvel-cli has no render command yet"
            else
                fail "$1: aurvel-cli render failed"
                show_log "$work/cli-$1.log" 10
            fi
            return
            ;;
    esac
    local pad tried=()
    for pad in "${cli_pads[@]}"; do
        if out="$("$wavcheck" compare "$work/$1.wav" "$work/cli-$1-pad$pad.wav" --lag "$pad" --tolerance 1e-6 2>&1)"; then
            ok "$1: Ardour's export matches aurvel-cli render after $pad samples of silence ($out)"
            return
        fi
        tried+=("after $pad: $out")
    done
    fail "$1: Ardour's export against aurvel-cli render: ${tried[*]}"
}

if harness_passed default; then
    check_latency default 88
    check_onset default "$s48"
    check_like_cli default
fi

if harness_passed program4; then
    check_onset program4 "$s48"
    check_state_values program4 "plugin state" push=170.0 glue=3.0 drive=20.0 low=0.0 mix=100.0
    if grep -q '^plugin state: .*preset="RAP LOUD" program="4"' "$work/program4.log"; then
        ok "program4: the plug-in reports preset \"RAP LOUD\", program 4"
    else
        fail "program4: the plug-in state does not name preset \"RAP LOUD\", program 4"
    fi
    check_like_cli program4
fi

if harness_passed settings; then
    check_onset settings "$s48"
    check_state_values settings "plugin state" push=120.0 low=3.0 presence=-1.2 punch=40.0 glue=0.0 drive=25.0 \
        ceiling=-1.5 mix=80.0 whigh=120.0
    check_like_cli settings
fi

if harness_passed rate44100; then
    check_latency rate44100 82
    check_onset rate44100 "$work/stimulus-44100.wav"
fi

if harness_passed rate96000; then
    check_latency rate96000 160
    check_onset rate96000 "$work/stimulus-96000.wav"
fi

if harness_passed bypass; then
    check_latency bypass 88
    check_lag bypass
    check_equal bypass "$s48" "$work/bypass.wav" "the bypassed export equals the input"
fi

if harness_passed push0; then
    check_lag push0
    check_equal push0 "$s48" "$work/push0.wav" "at push 0 the export equals the input"
fi

if harness_passed state; then
    check_state_values state "resaved state" push=137.0 low=2.4 lowmid=-0.6 mid=0.6 presence=-3.6 air=5.4 \
        punch=-40.0 glue=3.0 wlow=40.0 wlowmid=90.0 whimid=135.0 whigh=150.0 ceiling=-2.4 drive=12.0 limit=1.0 \
        mix=73.0 target=2.0
fi

if harness_passed state-program; then
    check_state_values state-program "resaved state" push=137.0 drive=30.0 glue=0.0 air=-3.0
    if grep -q '^resaved state: .*preset="STREAMING" program="1"' "$work/state-program.log"; then
        ok "state-program: the reopened plug-in still reports preset \"STREAMING\", program 1"
    else
        fail "state-program: the reopened plug-in does not report preset \"STREAMING\", program 1"
    fi
fi

awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "time: %.1f s\n", b - a }'
if [ "$failures" -gt 0 ]; then
    echo "ardour: $failures check(s) failed"
    exit 1
fi
echo "ardour: all checks passed"
