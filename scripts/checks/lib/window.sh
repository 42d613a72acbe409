# shellcheck shell=bash
# Shell functions that drive the standalone program's window on a virtual display with xdotool, as a
# user would with the mouse: find it, wait for the editor's first paint, open the "Options" menu, choose
# from it and close the window, or close it as a window manager would. Sourced by the standalone checks
# after lib/checks.sh;
# each function prints one clear line and returns non-zero when the window does not do what it should.

# The program, a throw-away home folder inside a new work folder ($work, which the caller removes) and
# the screenshot folder, exported for the part of the check that runs on its private display.
standalone_prepare() {
    export AURVEL_APP="$build/hosts/Aurvel_artefacts/Release/Standalone/Aurvel" AURVEL_SHOTS="$build/screenshots"
    checks_need_files "$AURVEL_APP"
    AURVEL_CONVERT=/usr/bin/convert
    [[ -x $AURVEL_CONVERT ]] || AURVEL_CONVERT=convert
    work="$(mktemp -d)"
    mkdir -p "$work/home" "$AURVEL_SHOTS"
    export HOME="$work/home" AURVEL_WORK="$work" AURVEL_CONVERT
    unset XDG_CONFIG_HOME
}

# The window's own title bar, drawn by the framework when no window manager runs: the "Options" button
# sits 8 pixels in and 6 down, 60 wide, and the close button is the last one on the right.
standaloneOptionsX=38 standaloneOptionsY=15 standaloneCloseFromRight=21 standaloneTitleY=15

# Prints the id of the first visible window whose title is exactly TITLE, waiting up to SECONDS for it.
standalone_find_window() { # title seconds
    local title=$1 seconds=$2 window _
    for _ in $(seq $((seconds * 10))); do
        window=$(xdotool search --onlyvisible --name "^$title\$" 2> /dev/null | head -n 1)
        [[ -n $window ]] && { echo "$window"; return 0; }
        sleep 0.1
    done
    return 1
}

# Counts the pixels of one colour (#RRGGBB) in a screenshot.
standalone_pixels_of() { # image colour
    "${AURVEL_CONVERT:-convert}" "$1" -format %c histogram:info:- | grep -i "#$2" | awk -F: '{ s += $1 } END { print s + 0 }'
}

# Screenshots WINDOW into SHOT until the editor has painted: ICE's background, seeded as the theme, tells
# the painted editor from an empty frame, and a busy machine may take a moment for the first paint.
standalone_wait_painted() { # window shot label
    local window=$1 shot=$2 label=$3 colours=0 background=0 attempt
    for attempt in $(seq 16); do
        sleep 0.5
        import -window "$window" "$shot" 2> /dev/null || continue
        colours=$("${AURVEL_CONVERT:-convert}" "$shot" -format %k info:)
        background=$(standalone_pixels_of "$shot" 080C12)
        ((colours >= 40 && background >= 150000)) && break
    done
    echo "$label: $colours colours, $background background pixels after $attempt tries, $shot"
    ((colours >= 40 && background >= 150000)) || { echo "$label: the window looks blank"; return 1; }
}

# The framework's "Audio input is muted to avoid feedback loop" bar is painted light goldenrod yellow
# across the top of the window; prints how many of its pixels a screenshot holds.
standalone_notice_pixels() { # shot
    standalone_pixels_of "$1" FAFAD2
}

# Opens the window's "Options" menu and clicks its last item, "Reset to default state"; SHOT records the
# open menu with that item under the pointer.
standalone_choose_reset() { # window shot label
    local window=$1 shot=$2 label=$3 menu width height WIDTH HEIGHT _
    xdotool mousemove --window "$window" "$standaloneOptionsX" "$standaloneOptionsY" click 1
    if ! menu=$(standalone_find_window menu 5); then
        echo "$label: the Options button opened no menu"
        return 1
    fi
    eval "$(xdotool getwindowgeometry --shell "$menu" | grep -E '^(WIDTH|HEIGHT)=')"
    width=$WIDTH height=$HEIGHT
    # Audio/MIDI settings, two state items and the reset, with two separators: well over 80 pixels.
    ((height >= 80)) || { echo "$label: the Options menu is only $height pixels high"; return 1; }
    xdotool mousemove --window "$menu" $((width / 2)) $((height - 14))
    sleep 0.3
    import -window "$menu" "$shot" 2> /dev/null
    xdotool click 1
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '^menu$' > /dev/null 2>&1 || break
        sleep 0.1
    done
    echo "$label: chose the last item of a ${width}x$height Options menu, $shot"
}

# Waits up to SECONDS for PID to end after its window was closed HOW, and returns non-zero unless it ended well.
standalone_await_exit() { # pid seconds label how
    local pid=$1 seconds=$2 label=$3 how=$4 status _
    for _ in $(seq $((seconds * 10))); do
        kill -0 "$pid" 2> /dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2> /dev/null; then
        echo "$label: the program did not quit within $seconds s of $how"
        kill -9 "$pid" 2> /dev/null
        return 1
    fi
    wait "$pid"
    status=$?
    ((status == 0)) || { echo "$label: the program exited with status $status"; return 1; }
    echo "$label: quit on $how"
}

# Closes the window with its own close button, waits up to SECONDS for PID to end and returns its status.
standalone_close_and_wait() { # window pid seconds label
    local window=$1 pid=$2 seconds=$3 label=$4 WIDTH
    eval "$(xdotool getwindowgeometry --shell "$window" | grep -E '^WIDTH=')"
    xdotool mousemove --window "$window" $((WIDTH - standaloneCloseFromRight)) "$standaloneTitleY" click 1
    standalone_await_exit "$pid" "$seconds" "$label" "the window's close button"
}

# Asks the window titled TITLE to close, as a window manager's close button does, and waits as above.
standalone_close_as_manager() { # title pid seconds label
    local title=$1 pid=$2 seconds=$3 label=$4
    python3 "$(dirname "${BASH_SOURCE[0]}")/window.py" close "$title" > /dev/null \
        || { echo "$label: no window \"$title\" to close"; return 1; }
    standalone_await_exit "$pid" "$seconds" "$label" "the window manager's close"
}
