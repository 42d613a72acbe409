#!/usr/bin/env bash
# Runs a command on a virtual display of its own, so window tests need no desktop and never share one.
# Without Xvfb the command runs as it is, and tests that need a window skip themselves.
set -u
if ! command -v Xvfb > /dev/null 2>&1; then
    "$@"
    exit $?
fi

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/checks/lib/checks.sh"
checks_init run-on-own-display
trap checks_display_stop EXIT
checks_display_start || exit 1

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
