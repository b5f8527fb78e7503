#!/usr/bin/env bash
# Keeps one Wine session running in a test prefix for a whole test run.
#
#   wine-session.sh start PREFIX   a Wine server that stays, with Wine's own
#                                  system processes started
#   wine-session.sh stop PREFIX    ends it, with every Wine process in it
#
# Without it every program would start Wine's server and system processes
# anew (about 2.5 s), and those processes would hold the test runner's
# output open until the server gives up on them.
set -euo pipefail
here="$(dirname "$0")"
action="${1:?usage: wine-session.sh start|stop PREFIX}"
prefix="$(realpath -m "${2:?usage: wine-session.sh start|stop PREFIX}")"
export WINEPREFIX="$prefix" WINEDEBUG=-all HOME="$prefix-home"

case "$action" in
    start)
        # The prefix first (wine-run.sh makes it), then the server that stays.
        "$here/wine-run.sh" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
        wineserver -k 2>/dev/null || true
        wineserver -w
        setsid wineserver -p </dev/null >/dev/null 2>&1 &
        setsid "$here/wine-run.sh" "$prefix" cmd /c exit </dev/null >/dev/null 2>&1
        ;;
    stop)
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        ;;
    *)
        echo "usage: wine-session.sh start|stop PREFIX" >&2
        exit 2
        ;;
esac
