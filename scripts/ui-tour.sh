#!/usr/bin/env bash
# A user's tour of the standalone editor on a virtual X server, with real mouse
# events: faders, knobs, the model switch, a section, a key, the size and the
# preset menus, then the state the app saves when its close button is clicked.
# Prints one PASS/FAIL line per check and fails if any check does.
#
#   scripts/ui-tour.sh                pictures of every step in out/ui-tour/
#   scripts/ui-tour.sh --screenshots  README pictures of each model, sections
#                                     open and closed, at 100 % and 200 %, in
#                                     out/screenshots/ (the MC-202 has no
#                                     sections: its open and closed pictures
#                                     are the same)
#
# Uses the binaries already built in build/ (it builds nothing), a throwaway
# HOME and its own X server: the user's settings and presets are not touched.
# Needs Xvfb, xdotool and Debian's python3 with PIL and numpy.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=tour
out=out/ui-tour
case "${1:-}" in
    "") ;;
    --screenshots) mode=screenshots; out=out/screenshots ;;
    -h|--help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "usage: $0 [--screenshots]" >&2; exit 2 ;;
esac

bash scripts/setup.sh xvfb xdotool x11-utils python3-pil python3-numpy

app="build/QuorvexTonalith_artefacts/Release/Standalone/Quorvex Tonalith"
renderer="build/tools/quorvex-render"
python=/usr/bin/python3  # the system one, which has PIL
for tool in Xvfb xdotool "$python"; do
    command -v "$tool" >/dev/null || { echo "ui-tour: $tool is missing" >&2; exit 2; }
done
# A rebuild may have the binaries away for a moment.
for bin in "$app" "$renderer"; do
    for _ in $(seq 120); do [[ -x $bin ]] && break; sleep 1; done
    [[ -x $bin ]] || { echo "ui-tour: $bin is not built" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ui-tour.XXXXXX")
mkdir -p "$work/home" "$out"
xvfb_pid=
tour_pid=

# shellcheck disable=SC2317  # called by the trap
cleanup() {
    local pid
    if [[ -n $tour_pid ]]; then
        kill "$tour_pid" 2>/dev/null || true
        wait "$tour_pid" 2>/dev/null || true
    fi
    # The tour lists the ids of the apps it started; end those still running.
    if [[ -f $work/app.pids ]]; then
        while read -r pid; do
            if [[ -r /proc/$pid/cmdline ]] && grep -q "Quorvex Tonalith" "/proc/$pid/cmdline" 2>/dev/null; then
                kill "$pid" 2>/dev/null || true
            fi
        done <"$work/app.pids"
    fi
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Large enough for the 200 % window (1600 x 1080 and the title bar) wherever it
# opens; the server picks a free display number and writes it when ready.
# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
start_xvfb 3200x2000 "$work"
display=$xvfb_display
echo "ui-tour: $mode on display $display, HOME $work/home"

# In the background, so that a signal reaches the traps at once.
"$python" -B tools/ui-tour/tour.py "$mode" --display "$display" --home "$work/home" --work "$work" \
    --out "$out" --app "$app" --renderer "$renderer" &
tour_pid=$!
status=0
wait "$tour_pid" || status=$?
tour_pid=
if [[ $status -ne 0 && -s $work/app.log ]]; then
    echo "--- the app's output:"
    tail -n 20 "$work/app.log"
fi
echo "ui-tour: pictures in $out/"
exit "$status"
