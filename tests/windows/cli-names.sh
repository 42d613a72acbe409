#!/usr/bin/env bash
# File names beyond ASCII on Windows: aurvel-cli.exe under wine reads and writes every file of a
# render (IN, OUT, --save-state, --plot, --state) and of a batch (--out-dir) under names in Latin,
# CJK and astral-plane letters, renders them as the Linux CLI does, and names them in its JSON.
# Usage: cli-names.sh LINUX_CLI WINDOWS_CLI
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=wine-env.sh
source "$here/wine-env.sh" --clis cli-names "$@"

names=("ue_ü" "日本語の歌" "note_🎵" "it's a mix")
for name in "${names[@]}"; do
    "$linux_cli" demo-mix "$name.wav" --seconds 3 >/dev/null || { fail "the Linux CLI cannot write \"$name.wav\""; continue; }
    windows render "$name.wav" "$name-out.wav" --save-state "$name.state" --plot "$name.png" --bits 32f --json \
        >render.json
    for written in "$name-out.wav" "$name.state" "$name.png"; do
        [[ -s $written ]] || fail "aurvel-cli.exe did not write \"$written\""
    done
    python3 - "$name" render.json <<'PY' || fail "the JSON of \"$name\" does not name its files: $(cat render.json)"
import json, sys
name, report = sys.argv[1], json.load(open(sys.argv[2], encoding="utf-8"))
ok = report["input"].endswith("\\" + name + ".wav") and report["output"].endswith("\\" + name + "-out.wav") \
    and report["savedState"].endswith("\\" + name + ".state") and report["plot"].endswith("\\" + name + ".png")
sys.exit(0 if ok else 1)
PY
    "$linux_cli" render "$name.wav" linux.wav --bits 32f >/dev/null
    result="$(python3 "$here/compare-wav.py" linux.wav "$name-out.wav" "$tolerance")" || fail "\"$name\": $result"

    # The saved state is read back under its name and gives the same render.
    windows render "$name.wav" again.wav --state "$name.state" --bits 32f >/dev/null
    cmp -s again.wav "$name-out.wav" || fail "--state \"$name.state\" does not give the same render"

    mkdir -p "$name-dir"
    windows render "$name.wav" "$name-out.wav" --out-dir "$name-dir" >/dev/null
    [[ -s "$name-dir/$name.wav" && -s "$name-dir/$name-out.wav" ]] || fail "the batch did not write into \"$name-dir\""
    rm -f linux.wav again.wav render.json
done

((failures == 0)) && echo "cli-names: aurvel-cli.exe reads and writes names in any script: ${names[*]}"
((failures == 0))
