#!/usr/bin/env bash
# Runs a command on a virtual display of its own, so window tests need no desktop and never share one.
# Without Xvfb the command runs as it is, and tests that need a window skip themselves.
set -u
if ! command -v Xvfb > /dev/null 2>&1; then
    "$@"
    exit $?
fi

numberFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 2200x1500x24 -nolisten tcp -noreset 3> "$numberFile" > /dev/null 2>&1 &
server=$!
trap 'kill "$server" 2> /dev/null; wait "$server" 2> /dev/null; rm -f "$numberFile"' EXIT

for _ in $(seq 200); do
    [[ -s $numberFile ]] && break
    kill -0 "$server" 2> /dev/null || break
    sleep 0.025
done
number=$(head -n 1 "$numberFile")
if [[ -z $number ]]; then
    echo "run-on-own-display: Xvfb did not start" >&2
    exit 1
fi

export DISPLAY=":$number"

# A bare server has no window manager, so the protocol atoms that one would create do not exist yet and
# the framework's window set-up would name atom 0; creating them here stands in for the manager.
python3 - << 'PY'
import ctypes, ctypes.util
x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
for name in (b"WM_PROTOCOLS", b"WM_TAKE_FOCUS", b"WM_DELETE_WINDOW", b"_NET_WM_PING", b"WM_CHANGE_STATE",
             b"WM_STATE", b"_NET_WM_WINDOW_TYPE", b"_NET_WM_STATE", b"_NET_WM_STATE_HIDDEN",
             b"_NET_WM_WINDOW_TYPE_NORMAL", b"_NET_WM_WINDOW_TYPE_DIALOG", b"_NET_WM_WINDOW_TYPE_COMBO",
             b"_NET_WM_WINDOW_TYPE_POPUP_MENU", b"_NET_WM_WINDOW_TYPE_TOOLTIP", b"_NET_WM_STATE_SKIP_TASKBAR",
             b"_NET_WM_STATE_ABOVE", b"_NET_WM_STATE_MODAL", b"_MOTIF_WM_HINTS", b"_NET_WM_ICON", b"_NET_WM_NAME",
             b"_NET_FRAME_EXTENTS", b"_NET_REQUEST_FRAME_EXTENTS", b"_NET_SUPPORTED"):
    x11.XInternAtom(display, name, 0)
x11.XCloseDisplay(display)
PY

# In the background, so that a time-out's signal reaches the command instead of waiting behind it.
"$@" &
command=$!
trap 'kill "$command" 2> /dev/null' TERM INT
wait "$command"
status=$?
if kill -0 "$command" 2> /dev/null; then
    wait "$command"
    status=$?
fi
exit "$status"
