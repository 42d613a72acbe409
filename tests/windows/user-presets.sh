#!/usr/bin/env bash
# User presets on Windows: aurvel-cli.exe under wine saves one into the Windows Documents folder,
# under Kestrow\Aurvel Presets, lists it, and renders with it as with the settings it was saved
# from. Usage: user-presets.sh WINDOWS_CLI
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
windows_cli="$(realpath "${1:?usage: user-presets.sh WINDOWS_CLI}")"
export AURVEL_WINDOWS_BUILD="${AURVEL_WINDOWS_BUILD:-$(dirname "$windows_cli")}"
# shellcheck source=wine-env.sh
source "$here/wine-env.sh" --check user-presets

profile="$(wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')"
folder="$(winepath -u "$profile\\Documents\\Kestrow\\Aurvel Presets" 2>/dev/null)"
[[ -n $profile && -n $folder ]] || { echo "user-presets: wine names no user profile"; exit 1; }
rm -rf "$folder"

windows save-preset "Wine Check" --set push=120 --set air=2 >/dev/null
[[ -f "$folder/WINE CHECK.aurvel" ]] || fail "no WINE CHECK.aurvel in $profile\\Documents\\Kestrow\\Aurvel Presets"
windows presets --json | python3 -c '
import json, sys
presets = json.load(sys.stdin)["presets"]
sys.exit(0 if any(p["name"] == "WINE CHECK" and not p["builtIn"] for p in presets) else 1)' \
    || fail "the saved preset is not listed"

windows demo-mix song.wav --seconds 4 >/dev/null
windows render song.wav by-preset.wav --user-preset "WINE CHECK" --bits 32f >/dev/null
windows render song.wav by-settings.wav --set push=120 --set air=2 --bits 32f >/dev/null
[[ -f by-preset.wav ]] && cmp -s by-preset.wav by-settings.wav || fail "the preset renders otherwise than its settings"
rm -rf "$folder"

((failures == 0)) && echo "user-presets: saved to, listed from and rendered from the Windows Documents folder"
((failures == 0))
