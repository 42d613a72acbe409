#!/usr/bin/env bash
# Runs a built Aurvel bundle in Ardour 7 with no display and no sound card: Ardour's headless Lua session
# tool on its dummy engine, in a sandbox of its own (configuration, cache, plug-in folder, session), so
# runs go side by side and never read or write the user's Ardour settings or see other plug-ins.
#
#   run.sh scan BUNDLE.vst3              what Ardour's VST3 scanner records for the bundle, "key: value"
#   run.sh export BUNDLE ARGS...         export.lua; BUNDLE is Aurvel.vst3 or Aurvel.lv2
#   run.sh reopen BUNDLE ARGS...         reopen.lua
#   run.sh resave BUNDLE --session DIR/NAME ARGS...   resave.lua, on a copy of a saved session
#
# Prints the run's report; exits 0 when its checks passed, 1 when one failed, 2 when it could not go on.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
(($# >= 2)) && [[ -d $2 ]] || { echo "usage: run.sh scan|export|reopen BUNDLE [ARGS...]" >&2; exit 2; }
mode=$1 bundle="$(cd "$2" && pwd -P)"
shift 2
scanner=/usr/lib/ardour7/ardour-vst3-scanner
session_tool=/usr/bin/ardour7-lua
[[ -x $scanner && -x $session_tool ]] || { echo "error: Ardour 7 is not installed" >&2; exit 2; }

# Ardour 7.3's AVX-512F buffer mix writes past the end of an export buffer in 2 of 16 alignments, which
# aborts a session now and then after an export; its AVX and FMA routines (95: flush-to-zero,
# denormals-are-zero, SSE, SSE2, AVX, FMA), or its SSE ones (15) where the CPU lacks those, are sound.
if grep -qw avx /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
    export ARDOUR_FPU_FLAGS=95
else
    export ARDOUR_FPU_FLAGS=15
fi

# The plug-in connects to whatever X display it finds (":0" when none is named); one that another
# process shuts down mid-run would end the session, so the runs get a display that does not exist.
export DISPLAY=:65535

sandbox="$(mktemp -d "${TMPDIR:-/tmp}/aurvel-ardour.XXXXXX")"
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/config/ardour7/export" "$sandbox/cache" "$sandbox/plugins" "$sandbox/session"
cp "$here/float-wav.format" "$here/float-wav.preset" "$sandbox/config/ardour7/export/"
ln -s "$bundle" "$sandbox/plugins/"
# The sandbox's plug-in folder is the only place Ardour looks, which also spares each session seconds of
# discovering the system's LV2 bundles.
export XDG_CONFIG_HOME="$sandbox/config" XDG_CACHE_HOME="$sandbox/cache" LV2_PATH="$sandbox/plugins"

# The session tool lists only the VST3s that the scanner has recorded in the cache.
scan() {
    local newest
    # The scanner stamps its record in whole seconds and takes a module written in that same second for
    # one newer than the record, which the session tool then passes over.
    newest="$(find -L "$bundle" -type f -printf '%T@\n' | sort -n | tail -n 1)"
    awk -v now="$(date +%s.%N)" -v newest="${newest:-0}" 'BEGIN { exit !(now - newest < 2) }' && sleep 2
    LD_LIBRARY_PATH="/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        "$scanner" -f -v "$sandbox/plugins/$(basename "$bundle")" > "$sandbox/scan.log" 2>&1 \
        || { cat "$sandbox/scan.log"; echo "error: Ardour's VST3 scanner failed"; exit 2; }
}

# The first class's fields, as the scanner recorded them for the session tool.
scan_report() {
    local record line field
    record="$(find "$XDG_CACHE_HOME" -name '*.v3i' | head -n 1)"
    [[ -n $record ]] || { echo "error: the scanner recorded nothing"; exit 2; }
    echo "classes: $(grep -c '<VST3Info ' "$record")"
    line="$(grep -m 1 '<VST3Info ' "$record")"
    for field in name vendor category version sdk-version uid n_inputs n_outputs n_midi_inputs n_midi_outputs; do
        printf '%s: %s\n' "$field" "$(printf '%s' "$line" | sed -n "s/.* $field=\"\([^\"]*\)\".*/\1/p" | sed 's/&amp;/\&/g')"
    done
}

case "$bundle" in
    *.vst3) format=vst3 where="$sandbox/plugins" ;;
    *.lv2) format=lv2 where="$(sed -n 's/^<\(urn:[^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)" ;;
    *) echo "error: $bundle is neither a VST3 nor an LV2 bundle"; exit 2 ;;
esac
[[ $format == vst3 ]] && scan
case "$mode" in
    scan) scan_report; exit 0 ;;
    export | reopen | resave) ;;
    *) echo "error: no mode $mode"; exit 2 ;;
esac

# "--" ends the tool's own options; what follows is the script's.
: > "$sandbox/report"
"$session_tool" -- "$here/$mode.lua" --report "$sandbox/report" --session "$sandbox/session/aurvel" \
    --format "$format" --where "$where" "$@" > "$sandbox/ardour.log" 2>&1
status=$?
cat "$sandbox/report"
if grep -q '^Error:' "$sandbox/ardour.log"; then
    grep '^Error:' "$sandbox/ardour.log"
    ((status == 0)) && status=1
fi
if ((status != 0)) && ! grep -qE '^(error|FAIL):' "$sandbox/report"; then
    echo "error: Ardour's session tool ended with status $status; the end of its log:"
    tail -n 15 "$sandbox/ardour.log"
fi
exit "$status"
