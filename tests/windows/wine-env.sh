# Sourced by the Windows checks: a private wine prefix in the Windows build tree, made on first use,
# with wine's own messages and its offers to install .NET and a browser engine turned off.
export WINEPREFIX="${AURVEL_WINEPREFIX:-$AURVEL_WINDOWS_BUILD/wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi
