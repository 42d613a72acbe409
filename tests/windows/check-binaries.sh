#!/usr/bin/env bash
# The Windows deliverables import only Windows system DLLs, the VST3 exports the three entry points
# hosts call, every binary carries the product's version resource, and the zip holds all of it.
# Usage: check-binaries.sh BUILD_WINDOWS_DIR
set -uo pipefail
out="${1:?usage: check-binaries.sh BUILD_WINDOWS_DIR}"
failures=0
fail() { echo "check-binaries: $*"; failures=$((failures + 1)); }

# The system DLLs the framework calls into; anything else (a compiler runtime, zlib) would be missing
# on a user's machine.
system_dlls="advapi32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi user32 version wininet winmm ws2_32 wsock32"

vst3="$out/Aurvel.vst3/Contents/x86_64-win/Aurvel.vst3"
for binary in "$vst3" "$out/Aurvel.exe" "$out/aurvel-cli.exe"; do
    name="${binary#"$out"/}"
    [[ -f $binary ]] || { fail "$name is missing"; continue; }
    headers="$(x86_64-w64-mingw32-objdump -p "$binary")"
    while read -r dll; do
        grep -qw "$dll" <<<"$system_dlls" || fail "$name imports $dll, which is not a Windows system DLL"
    done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sed 's/\.dll$//' | sort -u)
    # The resource strings are UTF-16 name and value pairs, one per line in this listing.
    resource="$(strings -el "$binary" | paste -sd '|')"
    for pair in "CompanyName|Kestrow" "ProductName|Aurvel" "FileVersion|2.0.0" "ProductVersion|2.0.0"; do
        [[ "|$resource|" == *"|$pair|"* ]] || fail "$name has no version resource entry ${pair/|/ = }"
    done
done

exports="$(x86_64-w64-mingw32-objdump -p "$vst3" 2>/dev/null | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')"
for entry in GetPluginFactory InitDll ExitDll; do
    grep -qw "$entry" <<<"$exports" || fail "Aurvel.vst3 does not export $entry"
done

zip="$out/Aurvel-2.0.0-windows-x64.zip"
listing="$(unzip -Z1 "$zip" 2>/dev/null)" || fail "$zip is missing or unreadable"
for entry in README.txt Aurvel.exe aurvel-cli.exe Aurvel.vst3/Contents/x86_64-win/Aurvel.vst3; do
    grep -qxF "$entry" <<<"$listing" || fail "the zip lacks $entry"
done
unzip -p "$zip" README.txt 2>/dev/null | grep -qF 'C:\Program Files\Common Files\VST3' \
    || fail "the zip's README.txt does not say where the VST3 goes"

((failures == 0)) && echo "check-binaries: imports, exports, version resources and the zip are right"
((failures == 0))
