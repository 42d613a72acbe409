#!/usr/bin/env bash
# aurvel-cli.exe under wine against the Linux aurvel-cli on the same inputs: the demo mix, and a
# second song in FLAC, AIFF, AIFF-C and (chained) Ogg Vorbis, at several presets, rates and block
# sizes, rendered as 32-bit float WAV and as FLAC; and LISTEN's ten picks.
# Usage: cli-renders.sh LINUX_CLI WINDOWS_CLI
#
# The renders agree bit for bit, the glue on: the chain's exp, tanh and log10 are its own, so no
# C runtime's rounding reaches the output. Only the Ogg Vorbis song may differ, by the decoder's
# own floating point (the two libvorbis builds round apart), never by the chain's.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=wine-env.sh
source "$here/wine-env.sh" --clis cli-renders "$@"

# The demo mix itself is synthesized the same on both.
"$linux_cli" demo-mix demo.wav >/dev/null || { echo "cli-renders: the Linux CLI cannot write the demo mix"; exit 1; }
windows demo-mix demo-windows.wav >/dev/null
cmp -s demo.wav demo-windows.wav || fail "the demo mix differs"

# The second song at other rates and in the other formats the Windows build decodes.
"$linux_cli" demo-mix song44.wav --rate 44100 --seconds 8 --bits 24 >/dev/null
"$linux_cli" demo-mix song96.wav --rate 96000 --seconds 6 --bits 24 >/dev/null
sox song44.wav song44.flac && sox song96.wav song96.aiff && sox song44.wav -C 5 song44.ogg \
    && sox song96.wav song96.aifc || { echo "cli-renders: sox could not convert the second song"; exit 1; }
# Two chained Ogg Vorbis streams, as `cat` makes them, and an AIFF-C named as a WAV: read by their bytes.
cat song44.ogg song44.ogg >chained44.ogg && cp song96.aifc aifc96-named.wav

# input | settings | block size
cases=(
    "demo.wav|--preset DEFAULT|512"
    "demo.wav|--preset MAX|64"
    "demo.wav|--preset GENTLE|4096"
    "demo.wav|--preset GENTLE --set glue=Off|4096"
    "song44.flac|--preset LOUD|1024"
    "song44.ogg|--preset PUNCHY|128"
    "song96.aiff|--preset WIDE --set drive=40|333"
    "song96.aiff|--program 4 --set limit=Peak|2048"
    "chained44.ogg|--preset LOUD|512"
    "aifc96-named.wav|--preset GENTLE|1024"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r input settings block <<<"$entry"
    # shellcheck disable=SC2086 # the settings are words
    "$linux_cli" render "$input" linux.wav $settings --block "$block" --bits 32f >/dev/null \
        || { fail "the Linux CLI failed on $entry"; continue; }
    # shellcheck disable=SC2086
    windows render "$input" windows.wav $settings --block "$block" --bits 32f >/dev/null
    if [[ ! -f windows.wav ]]; then
        fail "aurvel-cli.exe wrote nothing for $entry"
        continue
    fi
    allowed=$tolerance
    [[ $input == *.ogg ]] && allowed=1e-6
    result="$(python3 "$here/compare-wav.py" linux.wav windows.wav "$allowed")" || fail "$entry: $result"
    echo "cli-renders: $entry: $result"
    rm -f linux.wav windows.wav
done

# FLAC out, 24-bit: the encoders may choose other frame codings, but they decode to the same samples.
"$linux_cli" render song44.wav linux.flac --preset GENTLE >/dev/null
windows render song44.wav windows.flac --preset GENTLE >/dev/null
if sox linux.flac -t s24 linux.raw && sox windows.flac -t s24 windows.raw 2>/dev/null; then
    cmp -s linux.raw windows.raw || fail "the FLAC renders decode to different samples"
else
    fail "a FLAC render does not decode"
fi

# LISTEN: the same ten picks, with the same pushes and settings.
"$linux_cli" listen demo.wav --json >linux.json
windows listen demo.wav --json >windows.json
picks() { python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))["picks"], sort_keys=True))' "$1"; }
linux_picks="$(picks linux.json)" && [[ -n $linux_picks ]] || fail "the Linux CLI's LISTEN printed no picks"
windows_picks="$(picks windows.json 2>/dev/null)" || fail "aurvel-cli.exe's LISTEN printed no picks"
[[ $linux_picks == "$windows_picks" ]] || fail "LISTEN's picks differ"
pushes="$(python3 -c 'import json, sys; print(" ".join(str(p["push"]) for p in json.loads(sys.argv[1])))' "$linux_picks")"
echo "cli-renders: LISTEN's pushes on both: $pushes"

((failures == 0)) && echo "cli-renders: aurvel-cli.exe under wine matches the Linux CLI"
((failures == 0))
