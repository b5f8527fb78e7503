#!/usr/bin/env bash
# ctest's emulator for the Windows tests: runs one test program through
# wine-run.sh and passes on its output and status.
#
# Usage: wine-test.sh PREFIX PROGRAM.exe [ARGS...]
# A program that failed without printing a single byte never got to run
# (every test program prints before it tests anything): on a loaded machine
# Wine now and then fails to start a process. Such a start is tried again,
# at most three times in all, and each retry is said on stderr, so a run
# that needed one shows it.
set -uo pipefail
here="$(dirname "$0")"
output="$(mktemp)"
trap 'rm -f "$output"' EXIT

attempts=3
for attempt in $(seq 1 "$attempts"); do
    "$here/wine-run.sh" "$@" >"$output" 2>&1
    status=$?
    if [ "$status" -eq 0 ] || [ -s "$output" ]; then
        cat "$output"
        exit "$status"
    fi
    echo "wine-test: $2 ended with status $status before printing anything (start $attempt of $attempts)" >&2
done
exit "$status"
