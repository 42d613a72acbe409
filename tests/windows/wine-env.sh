# shellcheck shell=bash disable=SC2034 # the variables set here are the sourcing script's
# Sourced by the Windows checks: a private wine prefix in the Windows build tree, made on first use,
# with wine's own messages and its offers to install .NET and a browser engine turned off. Wine links
# the Windows user's folders (Documents among them) to the home folder, so the checks give it a home
# of its own: the user's real documents never see a test's presets.
#
# Sourced as `source wine-env.sh --check NAME`, it also runs the check in a scratch folder removed on
# exit and gives it `fail`, which reports under NAME and counts failures, and `windows`, which runs
# $windows_cli. As `source wine-env.sh --clis NAME "$@"`, for the checks that hold aurvel-cli.exe
# against the Linux aurvel-cli, it does the same after taking their LINUX_CLI and WINDOWS_CLI.
case ${1:-} in
--clis)
    wine_check="$2"
    linux_cli="$(realpath "${3:?usage: $wine_check.sh LINUX_CLI WINDOWS_CLI}")"
    windows_cli="$(realpath "${4:?usage: $wine_check.sh LINUX_CLI WINDOWS_CLI}")"
    export AURVEL_WINDOWS_BUILD="${AURVEL_WINDOWS_BUILD:-$(dirname "$windows_cli")}"
    ;;
--check) wine_check="$2" ;;
esac
export HOME="$AURVEL_WINDOWS_BUILD/wine-home"
export WINEPREFIX="$AURVEL_WINDOWS_BUILD/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME"
wine_documents="$WINEPREFIX/drive_c/users/$(id -un)/Documents"
# A wine session left from an earlier step keeps the display it started on; each step starts afresh.
wineserver -k 2>/dev/null
if [[ ! -f $WINEPREFIX/system.reg || "$(realpath -m "$wine_documents")" != "$(realpath "$HOME")"* ]]; then
    rm -rf "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi

if [[ -n ${wine_check:-} ]]; then
    # How far the two command lines' renders may differ: not at all, the chain's math is its own.
    tolerance=0
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    cd "$work" || exit 1
    failures=0
    fail() { echo "$wine_check: $*"; failures=$((failures + 1)); }
    # The Windows program is given names relative to the folder both run in, which wine maps as it is.
    windows() { wine "$windows_cli" "$@" 2>/dev/null | tr -d '\r'; }
fi
