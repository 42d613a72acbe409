#!/usr/bin/env bash
# The built Aurvel.lv2 in the Linux hosts that take plain LV2, each headless in a sandbox of its own:
# lv2file, GStreamer's lv2 element, ecasound, jalv on JACK's dummy backend and Audacity on a private
# virtual display (helpers in tests/hosts/lv2hosts). Each renders a generated stimulus with push at 150,
# set the way that host sets a parameter, and its render must equal `aurvel-cli render --set push=150` of
# the same stimulus, sample for sample, once the plug-in's latency (and the host's own delay) is allowed
# for. None of these hosts compensates the latency the plug-in reports.
#
# Installs the hosts through apt when they are missing; a host is skipped only when the distribution has
# no package for it. Environment: what lib/checks.sh reads.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init lv2-hosts
helpers="$root/tests/hosts/lv2hosts"
uri=urn:kestrow:aurvel

# Each host's package, and the command that shows it is installed.
declare -A package_of=([lv2file]=lv2file [gst-launch-1.0]=gstreamer1.0-tools [ecasound]=ecasound [jalv]=jalv
                       [jackd]=jackd2 [audacity]=audacity [lv2info]=lilv-utils [Xvfb]=xvfb)
# GStreamer's lv2 element is in its own package, with no command of its own.
gst_lv2_library=/usr/lib/x86_64-linux-gnu/gstreamer-1.0/libgstlv2.so

install_hosts() {
    local wanted=() available=() name
    for name in "${!package_of[@]}"; do command -v "$name" >/dev/null || wanted+=("${package_of[$name]}"); done
    [ -e "$gst_lv2_library" ] || wanted+=(gstreamer1.0-plugins-bad)
    ((${#wanted[@]})) || return 0
    command -v apt-get >/dev/null || { echo "note: no apt-get to install ${wanted[*]}"; return 0; }
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo -n true 2>/dev/null || { echo "note: this user cannot install ${wanted[*]}"; return 0; }
        sudo=(sudo -n)
    fi
    if ! apt-cache policy "${wanted[0]}" 2>/dev/null | grep -q 'Candidate: [0-9]'; then
        timeout 300 "${sudo[@]}" apt-get update -qq >/dev/null 2>&1
    fi
    for name in "${wanted[@]}"; do
        if apt-cache policy "$name" 2>/dev/null | grep -q 'Candidate: [0-9]'; then
            available+=("$name")
        else
            echo "note: the distribution has no package $name"
        fi
    done
    ((${#available[@]})) || return 0
    echo "installing ${available[*]}"
    DEBIAN_FRONTEND=noninteractive timeout 1200 "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        -o DPkg::Lock::Timeout=900 "${available[@]}" >/dev/null || checks_fail "apt-get install ${available[*]} failed"
}

install_hosts
checks_need_commands lv2info
[ -d "$build" ] || checks_fail "no build directory at $build"
lv2="$(checks_artefact aurvel_lv2_plugin -path '*/lv2/Aurvel.lv2' -type d -prune)"
[ -n "$lv2" ] || checks_fail "no Aurvel.lv2 in $build"
wavcheck="$(checks_artefact aurvel-wavcheck -name aurvel-wavcheck -type f -perm -u+x)"
[ -n "$wavcheck" ] || checks_fail "no aurvel-wavcheck in $build"
cli="$(checks_artefact aurvel-cli -name aurvel-cli -type f -perm -u+x)"
[ -n "$cli" ] || checks_fail "no aurvel-cli in $build"
echo "bundle: $lv2"

work="$(mktemp -d "${TMPDIR:-/tmp}/aurvel-lv2-hosts.XXXXXX")"
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
    checks_display_stop
    rm -rf "$work"
}
checks_on_exit cleanup

# The hosts see this bundle and nothing else, and never the user's plug-in folders.
mkdir -p "$work/lv2" "$work/home"
ln -s "$(cd "$lv2" && pwd -P)" "$work/lv2/Aurvel.lv2"
export LV2_PATH="$work/lv2" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export GST_REGISTRY="$work/gst-registry.bin"

declare -A latency_at=([44100]=82 [48000]=88 [96000]=160)
for rate in "${!latency_at[@]}"; do
    "$wavcheck" stimulus "$work/stimulus-$rate.wav" "$rate" || checks_fail "could not write the stimulus"
    "$cli" render "$work/stimulus-$rate.wav" "$work/cli-$rate.wav" --bits 32f --set push=150 >"$work/cli-$rate.log" 2>&1 \
        || { checks_show <"$work/cli-$rate.log"; checks_fail "aurvel-cli render failed at $rate Hz"; }
done

# The plug-in's control inputs as lv2info lists them, "symbol<TAB>default<TAB>name" in port order, with
# push at 150: the values for hosts that take every port at once.
lv2info "$uri" >"$work/lv2info.txt" 2>&1 || { checks_show <"$work/lv2info.txt"; checks_fail "lv2info does not find $uri"; }
awk '/^\tPort [0-9]+:/ { control = input = 0 }
     /#ControlPort/ { control = 1 }
     /#InputPort/ { input = 1 }
     /Symbol:/ { symbol = $2 }
     /Name:/ { sub(/.*Name: */, ""); name = $0 }
     /Default:/ { if (control && input) printf "%s\t%s\t%s\n", symbol, (symbol == "push" ? 150 : $2 + 0), name }' \
    "$work/lv2info.txt" >"$work/controls.tsv"
grep -q $'^push\t150\t' "$work/controls.tsv" || checks_fail "lv2info lists no control port 'push'"

skip_host() { echo "skip: $1: $2"; }

host_run() { # host_run NAME SECONDS COMMAND...: the host's output goes to NAME.log
    local name="$1" seconds="$2" rc
    shift 2
    timeout --kill-after=5 "$seconds" "$@" >"$work/$name.log" 2>&1
    rc=$?
    ((rc == 124)) && echo "timed out after $seconds s" >>"$work/$name.log"
    return "$rc"
}

compare_render() { # compare_render NAME RATE RENDER LAG WHAT: the render holds the command line's, LAG frames on
    local name="$1" rate="$2" render="$3" lag="$4" what="$5" out
    if out="$("$wavcheck" compare "$work/cli-$rate.wav" "$render" --lag "$lag" --tolerance 0 2>&1)"; then
        checks_ok "$name: $what equals aurvel-cli render --set push=150, $lag frames later ($out)"
    else
        checks_not_ok "$name: $what against aurvel-cli render --set push=150 at lag $lag: $out (best: $("$wavcheck" compare \
            "$work/cli-$rate.wav" "$render" --max-lag 4096 2>&1))"
    fi
}

host_failed() { # host_failed NAME WHAT
    checks_not_ok "$1: $2"
    checks_show 20 <"$work/$1.log"
}

#------------------------------------------------------------------------------
# lv2file: one instance, its channels mapped to the ports in order, at each rate.
if command -v lv2file >/dev/null; then
    for rate in 44100 48000 96000; do
        if host_run "lv2file-$rate" 60 lv2file -i "$work/stimulus-$rate.wav" -o "$work/lv2file-$rate.wav" -p push:150 "$uri"; then
            compare_render "lv2file-$rate" "$rate" "$work/lv2file-$rate.wav" "${latency_at[$rate]}" "lv2file -p push:150 at $rate Hz"
        else
            host_failed "lv2file-$rate" "lv2file failed at $rate Hz"
        fi
    done
else
    skip_host lv2file "not installed and no package"
fi

#------------------------------------------------------------------------------
# GStreamer: the element is named after the URI. Its lv2 element makes a toggled port a boolean property
# that starts false whatever the port's default, so the bypass port is set on explicitly, as a pipeline
# using this plug-in must.
if command -v gst-launch-1.0 >/dev/null && [ -e "$gst_lv2_library" ]; then
    host_run gst-inspect 60 gst-inspect-1.0 lv2
    element="$(sed -n 's/^ *\([^ :]*\): Aurvel$/\1/p' "$work/gst-inspect.log" | head -n 1)"
    if [ -z "$element" ]; then
        host_failed gst-inspect "GStreamer's lv2 element does not list Aurvel"
    else
        checks_ok "gstreamer: the lv2 element lists Aurvel as $element"
        host_run gst-inspect-aurvel 60 gst-inspect-1.0 "$element"
        if grep -A2 '^  enabled  *:' "$work/gst-inspect-aurvel.log" | grep -q 'Default: false'; then
            echo "note: gstreamer: the bypass port 'enabled' starts false here, its default of 1 unread, so Aurvel runs bypassed unless a pipeline sets enabled=true"
        fi
        for rate in 44100 48000 96000; do
            if host_run "gstreamer-$rate" 60 gst-launch-1.0 -q filesrc location="$work/stimulus-$rate.wav" ! wavparse \
                ! audioconvert ! "$element" push=150 enabled=true ! audioconvert ! audio/x-raw,format=F32LE \
                ! wavenc ! filesink location="$work/gstreamer-$rate.wav"; then
                compare_render "gstreamer-$rate" "$rate" "$work/gstreamer-$rate.wav" "${latency_at[$rate]}" \
                    "gst-launch-1.0 with push=150 at $rate Hz"
            else
                host_failed "gstreamer-$rate" "gst-launch-1.0 failed at $rate Hz"
            fi
        done
    fi
else
    skip_host gstreamer "gst-launch-1.0 or its lv2 element not installed, and not installable here"
fi

#------------------------------------------------------------------------------
# ecasound: -elv2 takes every control input's value in port order, and sets a port left out to 0 rather
# than to its default, so all of them are given.
if command -v ecasound >/dev/null; then
    values="$(cut -f 2 "$work/controls.tsv" | paste -sd, -)"
    for rate in 44100 96000; do
        if host_run "ecasound-$rate" 60 ecasound -q -f:f32_le,2,"$rate" -i "$work/stimulus-$rate.wav" \
            "-elv2:$uri,$values" -o "$work/ecasound-$rate.wav"; then
            compare_render "ecasound-$rate" "$rate" "$work/ecasound-$rate.wav" "${latency_at[$rate]}" \
                "ecasound -elv2:$uri,$values at $rate Hz"
        else
            host_failed "ecasound-$rate" "ecasound failed at $rate Hz"
        fi
    done
else
    skip_host ecasound "not installed and no package"
fi

#------------------------------------------------------------------------------
# jalv on a private JACK server with the dummy backend, ecasound playing the stimulus into it and
# recording what comes out. jalv runs the plug-in from its start, on silence until the stimulus comes; a
# cycle of 960 frames, a whole number of the glue's 1 ms sub-blocks, keeps that silence from moving the
# stimulus against them, so the render is the command line's one cycle and the latency later.
if command -v jalv >/dev/null && command -v jackd >/dev/null && command -v ecasound >/dev/null; then
    jack_period=960
    export JACK_DEFAULT_SERVER="aurvel-lv2-hosts-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    timeout --kill-after=5 120 jackd -r -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p "$jack_period" \
        >"$work/jackd.log" 2>&1 &
    started+=($!)
    if ! timeout 20 jack_wait -w -t 15 >/dev/null 2>&1; then
        host_failed jackd "JACK's dummy server did not start"
    else
        # jalv's console reads commands until its input ends; the input stays open until it is stopped.
        mkfifo "$work/jalv.in"
        timeout --kill-after=5 60 jalv -x -n aurvel-jalv -c push=150 "$uri" <"$work/jalv.in" >"$work/jalv.log" 2>&1 &
        jalv_pid=$!
        started+=("$jalv_pid")
        exec {jalv_input}>"$work/jalv.in"
        for _ in $(seq 100); do
            jack_lsp 2>/dev/null | grep -q '^aurvel-jalv:audio_out_2$' && break
            sleep 0.1
        done
        if ! jack_lsp 2>/dev/null | grep -q '^aurvel-jalv:audio_in_1$'; then
            host_failed jalv "jalv did not register its ports"
        elif host_run jalv-ecasound 30 ecasound -q -G:jack,aurvel-player,notransport -f:f32_le,2,48000 -t:4 \
            -a:play -i "$work/stimulus-48000.wav" -o:jack,aurvel-jalv -a:record -i:jack,aurvel-jalv \
            -o "$work/jalv-48000.wav"; then
            compare_render jalv 48000 "$work/jalv-48000.wav" $((jack_period + 88)) "jalv -c push=150 on JACK's dummy backend"
        else
            host_failed jalv-ecasound "ecasound could not play into jalv and record it"
        fi
        exec {jalv_input}>&-
        kill "$jalv_pid" 2>/dev/null
        wait "$jalv_pid" 2>/dev/null
    fi
else
    skip_host jalv "jalv, jackd or ecasound not installed, and not installable here"
fi

#------------------------------------------------------------------------------
# Audacity on a private virtual display. Its scripting module names its pipes by user, so runs of one user
# on one machine take turns.
if command -v audacity >/dev/null && [ -e /usr/lib/audacity/modules/mod-script-pipe.so ] && command -v Xvfb >/dev/null; then
    ports=()
    while IFS=$'\t' read -r _ value name; do ports+=(--port "$name=$value"); done <"$work/controls.tsv"
    mkdir -p "$work/audacity"
    if checks_display_start 1280x1024x24; then
        host_run audacity 240 flock -w 120 "/tmp/aurvel-audacity-pipes.$(id -u).lock" \
            /usr/bin/python3 "$helpers/audacity.py" --sandbox "$work/audacity" --symbol Aurvel --vendor Kestrow \
            --uri "$uri" --input "$work/stimulus-48000.wav" --output "$work/audacity-48000.wav" "${ports[@]}" --timeout 180
        audacity_rc=$?
        checks_display_stop
        if grep -q '^effect menu: {.*"label": "Aurvel\.\.\."' "$work/audacity.log"; then
            checks_ok "audacity: \"Aurvel...\" is in the Effect menu ($(sed -n 's/^effect menu: .*"id": "\([^"]*\)".*/\1/p' "$work/audacity.log"))"
        else
            host_failed audacity "Aurvel is not in Audacity's Effect menu"
        fi
        if ((audacity_rc == 0 || audacity_rc == 1)) && [ -s "$work/audacity-48000.wav" ]; then
            compare_render audacity 48000 "$work/audacity-48000.wav" 88 "Audacity's export with a user preset at push 150"
        else
            host_failed audacity "Audacity did not export (exit $audacity_rc)"
        fi
    else
        checks_not_ok "audacity: no virtual display"
    fi
else
    skip_host audacity "Audacity, its scripting module or Xvfb not installed, and not installable here"
fi

checks_finish
