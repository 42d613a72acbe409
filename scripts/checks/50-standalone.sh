#!/usr/bin/env bash
# The standalone program on a virtual display with no sound card: it opens and shows the editor, quits
# cleanly when its window is closed, and starts again with the settings, preset name and locks it had.
# Uses a throw-away home folder, so the user's own settings and presets are never touched.
set -uo pipefail
root="${AURVEL_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
build="${AURVEL_BUILD_DIR:-$root/build}"
app="$build/hosts/Aurvel_artefacts/Release/Standalone/Aurvel"
tool="$build/tests/editor/aurvel-standalone-state"
shots="$build/screenshots"

for needed in "$app" "$tool"; do
    [[ -x $needed ]] || { echo "50-standalone: $needed is not built"; exit 1; }
done
for command in Xvfb import python3; do
    command -v "$command" > /dev/null || { echo "50-standalone: $command is missing (scripts/setup installs it)"; exit 1; }
done
convert=/usr/bin/convert
[[ -x $convert ]] || convert=convert

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$shots"
export HOME="$work/home" AURVEL_APP="$app" AURVEL_TOOL="$tool" AURVEL_SHOTS="$shots" AURVEL_WORK="$work" \
    AURVEL_CONVERT="$convert"
unset XDG_CONFIG_HOME

# Finds the program's window and closes it the way a window manager's close button does.
cat > "$work/window.py" << 'PY'
import ctypes, ctypes.util, sys, time
from ctypes import POINTER, byref, c_char_p, c_int, c_long, c_uint, c_ulong, c_void_p

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = c_void_p
x11.XDefaultRootWindow.argtypes = [c_void_p]
x11.XDefaultRootWindow.restype = c_ulong
x11.XQueryTree.argtypes = [c_void_p, c_ulong, POINTER(c_ulong), POINTER(c_ulong), POINTER(POINTER(c_ulong)), POINTER(c_uint)]

class TextProperty(ctypes.Structure):
    _fields_ = [("value", c_char_p), ("encoding", c_ulong), ("format", c_int), ("nitems", c_ulong)]

x11.XGetWMName.argtypes = [c_void_p, c_ulong, POINTER(TextProperty)]
x11.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
x11.XInternAtom.restype = c_ulong
x11.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, c_void_p]

display = c_void_p(x11.XOpenDisplay(None))

def find(title):
    root, parent, children, count = c_ulong(), c_ulong(), POINTER(c_ulong)(), c_uint()
    x11.XQueryTree(display, x11.XDefaultRootWindow(display), byref(root), byref(parent), byref(children), byref(count))
    for i in range(count.value):
        name = TextProperty()  # the framework names its windows in UTF-8, which XFetchName does not read
        if x11.XGetWMName(display, children[i], byref(name)) and name.value == title:
            return children[i]
    return 0

def close(window):
    event = (c_long * 24)()
    event[0] = 33                                                   # ClientMessage
    event[4] = window
    event[5] = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event[6] = 32                                                   # format
    event[7] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, event)
    x11.XFlush(display)

command, title = sys.argv[1], sys.argv[2].encode()
deadline = time.time() + float(sys.argv[3]) if len(sys.argv) > 3 else time.time()
window = find(title)
while not window and time.time() < deadline:
    time.sleep(0.1)
    window = find(title)
if not window:
    sys.exit(1)
if command == "close":
    close(window)
print(hex(window))
PY

run_once() { # label screenshot: starts the program, screenshots its window, closes it, checks it ended well
    local label=$1 shot="$AURVEL_SHOTS/$2.png" pid window colours background status attempt
    "$AURVEL_APP" > "$AURVEL_WORK/$label.log" 2>&1 &
    pid=$!
    if ! window=$(python3 "$AURVEL_WORK/window.py" find Aurvel 15); then
        echo "50-standalone: $label run: no window appeared"; kill "$pid"; cat "$AURVEL_WORK/$label.log"; return 1
    fi
    # ICE's background, seeded as the theme, tells the painted editor from an empty frame; a busy machine
    # may take a moment for the first paint.
    for attempt in $(seq 12); do
        sleep 0.5
        import -window "$window" "$shot" || { echo "50-standalone: no screenshot"; kill "$pid"; return 1; }
        colours=$("$AURVEL_CONVERT" "$shot" -format %k info:)
        background=$("$AURVEL_CONVERT" "$shot" -format %c histogram:info:- | grep -i '#080C12' | awk -F: '{ s += $1 } END { print s + 0 }')
        ((colours >= 40 && background >= 150000)) && break
    done
    echo "50-standalone: $label run: window $window, $colours colours, $background background pixels, $shot"
    if ((colours < 40 || background < 150000)); then
        echo "50-standalone: the window looks blank after $attempt tries"; kill "$pid"; return 1
    fi

    python3 "$AURVEL_WORK/window.py" close Aurvel > /dev/null || { echo "50-standalone: could not close"; kill "$pid"; return 1; }
    for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2> /dev/null; then
        echo "50-standalone: $label run did not quit when its window was closed"; kill -9 "$pid"; return 1
    fi
    wait "$pid"
    status=$?
    ((status == 0)) || { echo "50-standalone: $label run exited with $status"; cat "$AURVEL_WORK/$label.log"; return 1; }
    "$AURVEL_TOOL" check "$HOME/.config/Aurvel.settings" || return 1
}
export -f run_once

"$tool" seed "$HOME/.config/Aurvel.settings" || exit 1
timeout --kill-after=5 60 "$root/tests/editor/run-on-own-display.sh" bash -c 'run_once first standalone-first && run_once restarted standalone'
status=$?
((status == 124)) && echo "50-standalone: timed out"
((status == 0)) && echo "50-standalone: passed"
exit "$status"
