#!/usr/bin/env bash
# What aurvel-cli.exe does through the system rather than the processor, under wine: a batch of two
# songs in child processes against the Linux CLI's, IN and OUT as "-" through pipes, an existing
# result replaced, Ctrl-C in the middle of a render or a batch leaving neither a staged file nor
# a changed result, device names refused as outputs, and long OUT names. Usage: cli-streams.sh LINUX_CLI WINDOWS_CLI
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=wine-env.sh
source "$here/wine-env.sh" --clis cli-streams "$@"
compare() { # linux windows what
    local result
    result="$(python3 "$here/compare-wav.py" "$1" "$2" "$tolerance")" || fail "$3: $result"
    echo "cli-streams: $3: $result"
}

"$linux_cli" demo-mix a.wav --seconds 4 >/dev/null && "$linux_cli" demo-mix b.wav --seconds 3 --rate 44100 >/dev/null \
    || { echo "cli-streams: the Linux CLI cannot write the songs"; exit 1; }

# A batch: each song by a child aurvel-cli.exe, two at once.
mkdir linux windows
"$linux_cli" render a.wav b.wav --out-dir linux --jobs 2 --bits 32f >/dev/null 2>&1 \
    || fail "the Linux CLI's batch failed"
wine "$windows_cli" render a.wav b.wav --out-dir windows --jobs 2 --bits 32f --json 2>/dev/null | tr -d '\r' >batch.json \
    || fail "aurvel-cli.exe's batch failed"
python3 -c 'import json, sys; sys.exit(0 if len(json.load(open(sys.argv[1]))) == 2 else 1)' batch.json \
    || fail "aurvel-cli.exe's batch printed no JSON array of two songs"
for song in a b; do
    if [[ -f windows/$song.wav ]]; then compare "linux/$song.wav" "windows/$song.wav" "batch $song.wav"; else fail "the batch wrote no $song.wav"; fi
done

# Standard input to standard output, byte for byte as a file would carry them.
"$linux_cli" render a.wav linux.wav --bits 32f >/dev/null 2>&1
wine "$windows_cli" render - - --bits 32f <a.wav >piped.wav 2>/dev/null || fail "aurvel-cli.exe render - - failed"
compare linux.wav piped.wav "standard input to standard output"

# An AIFF through standard input is kept in a temporary file for its reader, and removed after; a FLAC
# is read as it arrives; bytes that are not audio are refused at once.
sox a.wav a.aiff || fail "sox could not write an AIFF"
"$linux_cli" render a.aiff linux-aiff.wav --bits 32f >/dev/null 2>&1
wine "$windows_cli" render - piped-aiff.wav --bits 32f <a.aiff >/dev/null 2>&1 || fail "aurvel-cli.exe render - of an AIFF failed"
compare linux-aiff.wav piped-aiff.wav "an AIFF on standard input"
left="$(find "$WINEPREFIX/drive_c" -name '*aurvel-cli-stdin*' 2>/dev/null)"
[[ -z $left ]] || fail "the copy of standard input was left behind: $left"
# A FLAC through standard input is read as it arrives.
sox a.wav -b 24 a.flac || fail "sox could not write a FLAC"
"$linux_cli" render a.flac linux-flac.wav --bits 32f >/dev/null 2>&1
wine "$windows_cli" render - piped-flac.wav --bits 32f <a.flac >/dev/null 2>&1 || fail "aurvel-cli.exe render - of a FLAC failed"
compare linux-flac.wav piped-flac.wav "a FLAC on standard input"
head -c 1000000 /dev/urandom >garbage.bin
refusal="$(wine "$windows_cli" render - garbage-out.wav <garbage.bin 2>&1 >/dev/null | tr -d '\r')"
[[ $refusal == *'"standard input"'* && ! -e garbage-out.wav ]] || fail "garbage on standard input was not refused: $refusal"

# A result that exists already is replaced.
echo "an earlier result" >replaced.wav
wine "$windows_cli" render a.wav replaced.wav --bits 32f >/dev/null 2>&1 || fail "aurvel-cli.exe could not replace a result"
compare linux.wav replaced.wav "an existing result replaced"

# Ctrl-C (wine passes SIGINT on as it) once the staged file holds some audio.
"$linux_cli" demo-mix long.wav --seconds 240 >/dev/null
mkdir stopped
echo "an earlier result" >stopped/out.wav
wine "$windows_cli" render long.wav stopped/out.wav --bits 32f >/dev/null 2>&1 &
render=$!
seen=0
for _ in $(seq 600); do
    for part in stopped/.out.wav.part-*; do
        [[ -f $part && $(stat -c %s "$part") -gt 100000 ]] && seen=1
    done
    ((seen)) && break
    sleep 0.05
done
((seen)) || fail "no staged file appeared beside OUT"
kill -INT "$render" 2>/dev/null
wait "$render"
code=$?
((code != 0)) || fail "the stopped render exited with 0"
[[ "$(ls -A stopped)" == out.wav && "$(cat stopped/out.wav)" == "an earlier result" ]] \
    || fail "Ctrl-C left $(ls -A stopped | tr '\n' ' ')behind"
echo "cli-streams: Ctrl-C: exit $code, left $(ls -A stopped | tr '\n' ' ')"

# Ctrl-C to a batch once both songs are staged: the children are ended and nothing of theirs is left.
cp long.wav long2.wav
mkdir stopped-batch
wine "$windows_cli" render long.wav long2.wav --out-dir stopped-batch --jobs 2 --bits 32f >/dev/null 2>&1 &
render=$!
for _ in $(seq 600); do
    staged=0
    for part in stopped-batch/.long*.part-*; do
        [[ -f $part && $(stat -c %s "$part") -gt 100000 ]] && staged=$((staged + 1))
    done
    ((staged == 2)) && break
    sleep 0.05
done
((staged == 2)) || fail "the batch did not stage both songs"
kill -INT "$render" 2>/dev/null
wait "$render"
code=$?
((code != 0)) || fail "the stopped batch exited with 0"
[[ -z "$(ls -A stopped-batch)" ]] || fail "Ctrl-C to a batch left $(ls -A stopped-batch | tr '\n' ' ')behind"
echo "cli-streams: Ctrl-C to a batch: exit $code"

# The names Windows keeps for devices, as any output and with any extension, are refused before any work.
mkdir devices
echo "an earlier result" >devices/out.wav
for name in NUL CON com1.txt Aux.state lpt9.x; do
    wine "$windows_cli" render a.wav devices/out.wav --save-state "devices/$name" >/dev/null 2>&1
    code=$?
    ((code == 2)) || fail "--save-state $name: exit $code, not 2"
    wine "$windows_cli" render a.wav "devices/$name.wav" >/dev/null 2>&1
    code=$?
    ((code == 2)) || fail "OUT $name.wav: exit $code, not 2"
done
[[ "$(ls -A devices)" == out.wav && "$(cat devices/out.wav)" == "an earlier result" ]] \
    || fail "a device name as an output left $(ls -A devices | tr '\n' ' ')"
echo "cli-streams: device names refused"

# A WAV into a pipe streams with its sizes unknown, and the samples are those of a file.
wine "$windows_cli" render a.wav - --bits 32f 2>/dev/null | cat >streamed.wav || fail "aurvel-cli.exe render a.wav - | cat failed"
python3 - linux.wav streamed.wav <<'CHECK' || fail "the WAV streamed into a pipe is not the file's with unknown sizes"
import struct, sys
whole, streamed = (open(name, "rb").read() for name in sys.argv[1:3])
data = 12
while streamed[data:data + 4] != b"data":
    data += 8 + struct.unpack_from("<I", streamed, data + 4)[0]
assert struct.unpack_from("<I", streamed, 4)[0] == 0xFFFFFFFF
assert struct.unpack_from("<I", streamed, data + 4)[0] == 0xFFFFFFFF
assert len(whole) == len(streamed)
CHECK
compare linux.wav streamed.wav "streamed into a pipe"

# An OUT name of 250 bytes fits with its temporary name.
long_name="$(printf 'o%.0s' $(seq 246)).wav"
wine "$windows_cli" render a.wav "$long_name" --bits 32f >/dev/null 2>&1 || fail "aurvel-cli.exe could not write a 250-byte OUT name"
[[ -f $long_name ]] && compare linux.wav "$long_name" "a 250-byte OUT name"

((failures == 0)) && echo "cli-streams: aurvel-cli.exe's batches, pipes, outputs and Ctrl-C work under wine"
((failures == 0))
