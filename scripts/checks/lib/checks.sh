# shellcheck shell=bash
# What every step in scripts/checks/ shares, sourced by each of them and by scripts/test; it lives in
# lib/ so that scripts/test, which runs scripts/checks/*.sh, never runs it as a step of its own.
# A new step starts with
#     source "$(dirname "${BASH_SOURCE[0]}")/lib/checks.sh"
#     checks_init NAME
# and ends with checks_passed; it fails by exiting non-zero, which checks_fail does.
#
#   checks_init NAME          sets checks_name, root, build (AURVEL_BUILD_DIR, default build/), jobs
#                             (AURVEL_JOBS, default the processor count) and the clock
#   checks_fail WHAT...       prints "FAIL: WHAT" and ends the step
#   checks_passed             prints "NAME: passed in N s"
#   checks_ok WHAT...         prints "ok: WHAT", in a step that checks many things and goes on past one
#   checks_not_ok WHAT...     prints "FAIL: WHAT" and counts it, going on with the step
#   checks_finish             ends such a step: failed when checks_not_ok counted any, else passed
#   checks_show [LINES]       the last LINES (default 15) of its input, indented under the line before
#   checks_need_files F...    ends the step when a built file is missing
#   checks_need_commands C... ends the step when a command is missing
#   checks_configure DIR LABEL CMAKE-ARGS...   configures a build tree of the step's own
#   checks_make DIR TARGET LABEL [SECONDS]     builds one goal in it with $jobs jobs
#   checks_artefact TARGET FIND-ARGS...       prints the first file in $build that find matches, building
#                                              TARGET first when there is none yet
#   checks_sanitizer_tree DIR KIND TARGET      both, for a tree under -DAURVEL_SANITIZE=KIND; sets
#                                              suppressions to the folder of suppression files
#   checks_sanitizer_ctest DIR LOG REPORTS CTEST-ARGS...   ctest in that tree, failing the step on
#                                              a failed test or a line of LOG matching REPORTS
#   checks_display_start [SIZE]               a private Xvfb, exported as DISPLAY; checks_display_stop
#                                              ends it
#   checks_on_own_display SECONDS COMMAND...  runs COMMAND with a time-out on a private display
#   checks_display_unless_named               a private display for the rest of the step when
#                                              DISPLAY names none, stopped on exit
#   checks_on_exit COMMAND                    runs COMMAND (a string, evaluated) when the step ends, the
#                                              latest first; a step never sets an EXIT trap of its own
#   checks_run_own_group COMMAND...           runs COMMAND in a process group of its own and returns its
#                                              status, ending whatever it left running in that group
#
# A step ends every process it started: checks_init traps EXIT (and INT, TERM and HUP, which exit), and a
# step that leads its own process group (run by hand, or by scripts/test) ends that group on the way out,
# so a child orphaned by a crashed or hung test dies with the step instead of spinning on.
#
# Window handling for the programs the checks start is in window.sh beside this file.

checks_lib="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

checks_init() { # name
    checks_name=$1
    root="${AURVEL_ROOT:-$(cd "$checks_lib/../../.." && pwd)}"
    build="${AURVEL_BUILD_DIR:-$root/build}"
    jobs="${AURVEL_JOBS:-$(nproc)}"
    checks_started=$SECONDS
    trap checks_exit EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    # Paths relative to the tree, so a fresh clone elsewhere (as CI makes) still hits the compiler cache.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
}

checks_fail() { echo "FAIL: $*"; exit 1; }

checks_exit_commands=()
checks_on_exit() { checks_exit_commands+=("$1"); }

checks_exit() {
    local status=$? i
    for ((i = ${#checks_exit_commands[@]} - 1; i >= 0; i--)); do
        eval "${checks_exit_commands[i]}" || true
    done
    [[ -n ${checks_group:-} ]] && checks_end_group "$checks_group"
    if [[ $(ps -o pgid= -p $$ 2> /dev/null | tr -d ' ') == "$$" ]]; then
        # The shell itself is in the group: it lets the signal pass and exits with the step's own status.
        trap '' TERM
        checks_end_group $$
    fi
    exit "$status"
}

# Ends a process group: asked first, killed after two seconds; this shell, if a member, is spared.
checks_end_group() { # group
    local group=$1 _ members
    kill -TERM -- "-$group" 2> /dev/null || return 0
    for _ in $(seq 20); do
        members=$(pgrep -g "$group" | grep -vx "$$" || true)
        [[ -z $members ]] && return 0
        sleep 0.1
    done
    # shellcheck disable=SC2086 # one pid a word
    kill -KILL $members 2> /dev/null || true
}

checks_group=""
checks_run_own_group() { # command...
    local status
    # Started in the background, the child is no group leader, so setsid makes it one without forking again.
    setsid "$@" &
    checks_group=$!
    wait "$checks_group"
    status=$?
    checks_end_group "$checks_group"
    checks_group=""
    return "$status"
}

checks_passed() { echo "$checks_name: passed in $((SECONDS - checks_started)) s"; }

checks_failures=0
checks_ok() { echo "ok: $*"; }
checks_not_ok() {
    echo "FAIL: $*"
    checks_failures=$((checks_failures + 1))
}
checks_finish() {
    ((checks_failures == 0)) || checks_fail "$checks_name: $checks_failures check(s) failed"
    checks_passed
}

checks_show() { sed 's/^/    | /' | tail -n "${1:-15}"; }

checks_need_files() {
    local file
    for file in "$@"; do [[ -e $file ]] || checks_fail "$file is not built"; done
}

checks_need_commands() {
    local command
    for command in "$@"; do
        command -v "$command" > /dev/null || checks_fail "$command is missing (scripts/setup installs it)"
    done
}

checks_configure() { # dir label cmake-args...
    local dir=$1 label=$2
    shift 2
    mkdir -p "$dir"
    timeout 600 cmake -S "$root" -B "$dir" "$@" > "$dir/configure.log" 2>&1 \
        || { tail -50 "$dir/configure.log"; checks_fail "configuring the $label build"; }
}

# One goal per call: make builds the goals named on one command line one after another, each ending on a single job.
checks_make() { # dir target label [seconds]
    local dir=$1 target=$2 label=$3 seconds=${4:-3600}
    echo "$checks_name: building $target"
    timeout "$seconds" cmake --build "$dir" -j"$jobs" --target "$target" > "$dir/build-$target.log" 2>&1 \
        || { tail -60 "$dir/build-$target.log"; checks_fail "building the $label"; }
    echo "$checks_name: built $target in $((SECONDS - checks_started)) s"
}

checks_artefact() { # target find-args...
    local target=$1 found
    shift
    found="$(find "$build" "$@" 2> /dev/null | head -n 1)"
    if [[ -z $found ]]; then
        timeout 1200 cmake --build "$build" -j"$jobs" --target "$target" > /dev/null 2>&1
        found="$(find "$build" "$@" 2> /dev/null | head -n 1)"
    fi
    printf '%s' "$found"
}

checks_sanitizer_tree() { # dir kind target
    local dir=$1 kind=$2 target=$3
    suppressions="$root/tests/battery/sanitizers"
    checks_configure "$dir" "$kind-sanitizer" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAURVEL_SANITIZE="$kind" \
        -DAURVEL_BUILD_BENCH=OFF
    checks_make "$dir" "$target" "$kind-sanitizer test programs"
}

checks_sanitizer_ctest() { # dir log reports ctest-args...
    local dir=$1 log=$2 reports=$3 status run=()
    shift 3
    # The sanitizers' shadow memory needs the classic address layout; some kernels randomise too widely for it.
    if command -v setarch > /dev/null && setarch "$(uname -m)" -R true 2> /dev/null; then
        run=(setarch "$(uname -m)" -R)
    fi
    timeout 3000 "${run[@]}" ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 900 "$@" > "$log" 2>&1
    status=$?
    tail -40 "$log"
    # A report that a test swallowed (a forked child, a handler) still fails the step.
    if grep -qE "$reports" "$log"; then
        grep -nE "$reports" "$log" | head -20
        checks_fail "sanitizer reports in $log"
    fi
    ((status == 0)) || checks_fail "tests failed under the sanitizer (log: $log)"
}

checks_display_pid=""
checks_display_stop() {
    [[ -n $checks_display_pid ]] || return 0
    kill "$checks_display_pid" 2> /dev/null
    wait "$checks_display_pid" 2> /dev/null
    checks_display_pid=""
}

checks_display_start() { # [size]
    local size=${1:-2200x1500x24} number_file number _
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3> "$number_file" > /dev/null 2>&1 &
    checks_display_pid=$!
    for _ in $(seq 200); do
        [[ -s $number_file ]] && break
        kill -0 "$checks_display_pid" 2> /dev/null || break
        sleep 0.025
    done
    number=$(head -n 1 "$number_file")
    rm -f "$number_file"
    [[ -n $number ]] || { checks_display_stop; echo "$checks_name: Xvfb did not start" >&2; return 1; }
    export DISPLAY=":$number"
    # A bare server has no window manager, so the protocol atoms one would create do not exist yet and the
    # framework's window set-up would name atom 0; creating them here stands in for the manager.
    python3 "$checks_lib/window.py" atoms
}

checks_on_own_display() { # seconds command...
    local seconds=$1 status
    shift
    checks_display_start || return 1
    timeout --kill-after=5 "$seconds" "$@"
    status=$?
    ((status == 124)) && echo "$checks_name: timed out after $seconds s"
    checks_display_stop
    return "$status"
}

# Without a display named, the framework takes ":0", which may be anyone's and may go away mid-run.
checks_display_unless_named() {
    [[ -z ${DISPLAY:-} ]] && command -v Xvfb > /dev/null || return 0
    checks_on_exit checks_display_stop
    checks_display_start
}
