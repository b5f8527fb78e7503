#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, in the test tree's
# own Wine prefix: ctest's emulator for every Windows test, and the scripts'
# way to start the Windows programs.
#
# Usage: wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# The prefix is made on first use, with a home of its own beside it, so the
# user's documents folder in it is the test tree's and never the real one.
# Each run starts with no preset folder there: like a test on Linux with a
# fresh HOME, every program unpacks the factory presets anew.
set -euo pipefail
prefix="$(realpath -m "$1")"
shift

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
export HOME="$prefix-home"
# Wine's own folders stay in the prefix's home too.
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DOCUMENTS_DIR
mkdir -p "$HOME"

{
    flock 9
    if [ ! -f "$prefix/.quorvex-prefix-v2" ]; then
        rm -rf "$prefix"
        wine wineboot -i >/dev/null 2>&1
        # Xvfb has no window manager, and Wine would wait two seconds for one
        # to confirm each window it hides: let Wine place its windows itself.
        wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.quorvex-prefix-v2"
    fi
    for documents in "$prefix"/drive_c/users/*/Documents; do
        # Wine may link the folder into the home it was made with: only ever
        # the prefix's own home.
        real="$(realpath -m "$documents")"
        if [ -d "$real" ] && { [[ "$real" == "$prefix"/* ]] || [[ "$real" == "$HOME"/* ]] || [ "$real" = "$HOME" ]; }; then
            rm -rf "$real/Quorvex Presets"
        fi
    done
} 9>"$prefix.lock"

exec wine "$@"
