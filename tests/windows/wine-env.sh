# Sourced by the Windows checks: a private wine prefix in the Windows build tree, made on first use,
# with wine's own messages and its offers to install .NET and a browser engine turned off. Wine links
# the Windows user's folders (Documents among them) to the home folder, so the checks give it a home
# of its own: the user's real documents never see a test's presets.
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
