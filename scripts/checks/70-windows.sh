#!/usr/bin/env bash
# The Windows x64 build: cross-builds the deliverables and the zip (scripts/build-windows), checks
# their imports, exports and version resources, then runs aurvel-cli.exe under wine against the
# Linux CLI that the test command built in build/.
set -uo pipefail
root="${AURVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
out="$root/build-windows"
started=$SECONDS

bash "$root/scripts/build-windows" || { echo "70-windows: the Windows build failed"; exit 1; }
built=$SECONDS
echo "70-windows: built in $((built - started)) s"

status=0
bash "$root/tests/windows/check-binaries.sh" "$out" || status=1
[[ -x $root/build/hosts/cli/aurvel-cli ]] || cmake --build "$root/build" --target aurvel-cli >/dev/null \
    || { echo "70-windows: the Linux CLI to compare with does not build"; exit 1; }
bash "$root/tests/windows/cli-renders.sh" "$root/build/hosts/cli/aurvel-cli" "$out/aurvel-cli.exe" || status=1
echo "70-windows: tested under wine in $((SECONDS - built)) s"
exit $status
