#!/usr/bin/env bash
# aurvel-cli render of a song long enough that its 32-bit float WAV passes 4 GiB: the input comes through
# a pipe from sox, the output must be one complete RF64 file holding every frame, which only works when
# the writer goes in bounded pieces (the kernel takes at most about 2 GiB in one write) and switches the
# header to RF64. Skipped when the disk has no room for it.
#
# Environment: what lib/checks.sh reads.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
checks_init large-output
cli="$build/hosts/cli/aurvel-cli"
checks_need_files "$cli"
checks_need_commands sox python3

# 560 million stereo frames: 8-bit in (1.1 GB through the pipe), 32-bit float out (4.48 GB).
rate=48000 seconds=11667
frames=$((rate * seconds))
expected_bytes=$((frames * 2 * 4))
work="$(mktemp -d "$build/large-output.XXXXXX")"
checks_on_exit 'rm -rf "$work"'
free_kib="$(df -Pk "$work" | awk 'NR == 2 { print $4 }')"
if ((free_kib < 7 * 1024 * 1024)); then
    echo "skip: $((free_kib / 1024)) MiB free beside the build, and this check writes 4.5 GB"
    exit 0
fi

sox -n -t wav -r "$rate" -c 2 -b 8 - synth "$seconds" sine 220 sine 330 vol 0.5 2>/dev/null \
    | "$cli" render - "$work/out.wav" --bits 32f --json >"$work/report.json" 2>"$work/stderr.txt"
status=${PIPESTATUS[1]}
((status == 0)) || { checks_show <"$work/stderr.txt"; checks_fail "render ended with status $status"; }

python3 - "$work/out.wav" "$expected_bytes" <<'EOF' || checks_fail "the output is not the complete RF64 file"
import os, struct, sys
path, expected = sys.argv[1], int(sys.argv[2])
with open(path, "rb") as f:
    head = f.read(12)
    assert head[:4] == b"RF64" and head[8:12] == b"WAVE", f"header starts {head[:4]!r}, not RF64"
    chunk, size = struct.unpack("<4sI", f.read(8))
    assert chunk == b"ds64", f"first chunk {chunk!r}, not ds64"
    riff_size, data_size = struct.unpack("<QQ", f.read(16))
    assert data_size == expected, f"ds64 gives {data_size} bytes of audio, not {expected}"
    assert riff_size + 8 == os.path.getsize(path), f"ds64 gives a file of {riff_size + 8} bytes, it has {os.path.getsize(path)}"
print(f"RF64 with {data_size} bytes of audio in a file of {os.path.getsize(path)} bytes")
EOF
# The end of the file holds the song's end, not silence or a cut: the last frames are still sine.
tail_peak="$(python3 -c "
import struct, sys
with open(sys.argv[1], 'rb') as f:
    f.seek(-4 * 2 * 4800, 2)
    data = struct.unpack('<9600f', f.read())
print(max(abs(x) for x in data))" "$work/out.wav")"
python3 -c "import sys; sys.exit(not float(sys.argv[1]) > 0.1)" "$tail_peak" \
    || checks_fail "the last 0.1 s of the output peaks at $tail_peak: the song's end is missing"
echo "the last 0.1 s peaks at $tail_peak"
checks_passed
