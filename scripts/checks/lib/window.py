"""What a window manager would do on a bare virtual display, for the checks: create its protocol atoms,
find a top-level window by its exact title and ask it to close.

  window.py atoms                    creates the atoms the framework expects a manager to have made
  window.py find TITLE [SECONDS]     prints the window's id, waiting up to SECONDS for it
  window.py close TITLE [SECONDS]    sends it WM_DELETE_WINDOW, as a manager's close button does
"""
import ctypes
import ctypes.util
import sys
import time
from ctypes import POINTER, byref, c_char_p, c_int, c_long, c_uint, c_ulong, c_void_p

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = c_void_p
x11.XCloseDisplay.argtypes = [c_void_p]
x11.XDefaultRootWindow.argtypes = [c_void_p]
x11.XDefaultRootWindow.restype = c_ulong
x11.XQueryTree.argtypes = [c_void_p, c_ulong, POINTER(c_ulong), POINTER(c_ulong), POINTER(POINTER(c_ulong)),
                           POINTER(c_uint)]
x11.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
x11.XInternAtom.restype = c_ulong
x11.XSendEvent.argtypes = [c_void_p, c_ulong, c_int, c_long, c_void_p]
x11.XFlush.argtypes = [c_void_p]


class TextProperty(ctypes.Structure):
    _fields_ = [("value", c_char_p), ("encoding", c_ulong), ("format", c_int), ("nitems", c_ulong)]


x11.XGetWMName.argtypes = [c_void_p, c_ulong, POINTER(TextProperty)]

MANAGER_ATOMS = (b"WM_PROTOCOLS", b"WM_TAKE_FOCUS", b"WM_DELETE_WINDOW", b"_NET_WM_PING", b"WM_CHANGE_STATE",
                 b"WM_STATE", b"_NET_WM_WINDOW_TYPE", b"_NET_WM_STATE", b"_NET_WM_STATE_HIDDEN",
                 b"_NET_WM_WINDOW_TYPE_NORMAL", b"_NET_WM_WINDOW_TYPE_DIALOG", b"_NET_WM_WINDOW_TYPE_COMBO",
                 b"_NET_WM_WINDOW_TYPE_POPUP_MENU", b"_NET_WM_WINDOW_TYPE_TOOLTIP", b"_NET_WM_STATE_SKIP_TASKBAR",
                 b"_NET_WM_STATE_ABOVE", b"_NET_WM_STATE_MODAL", b"_MOTIF_WM_HINTS", b"_NET_WM_ICON",
                 b"_NET_WM_NAME", b"_NET_FRAME_EXTENTS", b"_NET_REQUEST_FRAME_EXTENTS", b"_NET_SUPPORTED")


def find(display, title):
    root, parent, children, count = c_ulong(), c_ulong(), POINTER(c_ulong)(), c_uint()
    x11.XQueryTree(display, x11.XDefaultRootWindow(display), byref(root), byref(parent), byref(children),
                   byref(count))
    for i in range(count.value):
        name = TextProperty()  # the framework names its windows in UTF-8, which XFetchName does not read
        if x11.XGetWMName(display, children[i], byref(name)) and name.value == title:
            return children[i]
    return 0


def close(display, window):
    event = (c_long * 24)()
    event[0] = 33  # ClientMessage
    event[4] = window
    event[5] = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event[6] = 32  # format
    event[7] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, event)
    x11.XFlush(display)


def main(argv):
    display = c_void_p(x11.XOpenDisplay(None))
    if not display.value:
        return 2
    if argv[1] == "atoms":
        for atom in MANAGER_ATOMS:
            x11.XInternAtom(display, atom, 0)
        x11.XCloseDisplay(display)
        return 0
    title = argv[2].encode()
    deadline = time.time() + (float(argv[3]) if len(argv) > 3 else 0)
    window = find(display, title)
    while not window and time.time() < deadline:
        time.sleep(0.1)
        window = find(display, title)
    if not window:
        return 1
    if argv[1] == "close":
        close(display, window)
    print(hex(window))
    x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
