#!/usr/bin/env bash
# How much of one core the standalone app uses with its editor open, on a
# virtual X server at 100 % zoom, with no audio device:
#   idle     nothing changes (the editor's timer still runs)
#   playing  the LFO LED blinking at its fastest rate (MC-202 model, LFO RATE
#            at 10) while on-screen keys are held and released in turn, two
#            a second, with xdotool. Without an audio device no voice sounds
#            and, the app having no transport, no sequence runs: what moves
#            is the editor's own picture (the LFO LED and the lit keys).
# The figure is the process's CPU time (utime + stime from /proc/PID/stat)
# over the window, so other work on the machine does not count, though it
# may still slow the app down a little; repeat a reading that looks
# disturbed. Exits 1 when idle is above 1 % or playing above 3 %.
#
#   scripts/editor-cpu.sh [--seconds N]   (default 20 s per scene)
#
# Uses the Standalone already built in build/ (it builds nothing), a
# throwaway HOME and its own X server. Needs Xvfb and xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
case "${1:-}" in
    "") ;;
    --seconds) seconds=${2:?usage: $0 [--seconds N]} ;;
    -h|--help) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "usage: $0 [--seconds N]" >&2; exit 2 ;;
esac

idle_limit=1.0
playing_limit=3.0
settle_seconds=5

bash scripts/setup.sh xvfb xdotool

app="build/QuorvexTonalith_artefacts/Release/Standalone/Quorvex Tonalith"
[[ -x $app ]] || { echo "editor-cpu: $app is not built" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/editor-cpu.XXXXXX")
mkdir -p "$work/home/tmp"
xvfb_pid=
app_pid=

# shellcheck disable=SC2317  # called by the trap
cleanup() {
    local pid
    for pid in $app_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=scripts/xvfb.sh
source scripts/xvfb.sh
start_xvfb 1280x800 "$work"
DISPLAY=$xvfb_display
export DISPLAY

# The new HOME has no settings file: the app opens at 100 % zoom and, with no
# sound card here, without an audio device.
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME="$work/home" TMPDIR="$work/home/tmp" \
    "$app" </dev/null >"$work/app.log" 2>&1 &
app_pid=$!

window=
for _ in $(seq 240); do
    kill -0 "$app_pid" 2>/dev/null || { echo "editor-cpu: the app exited" >&2; cat "$work/app.log" >&2; exit 2; }
    window=$(xdotool search --onlyvisible --name '^Quorvex Tonalith$' 2>/dev/null | head -n1 || true)
    [[ -n $window ]] && break
    sleep 0.25
done
[[ -n $window ]] || { echo "editor-cpu: no window" >&2; exit 2; }
xdotool windowmove --sync "$window" 0 0
# The editor fills the bottom of the window, under the title bar.
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH -ge 800 && $HEIGHT -ge 540 ]] || { echo "editor-cpu: window ${WIDTH}x$HEIGHT is smaller than the editor" >&2; exit 2; }
origin_x=$((X + (WIDTH - 800) / 2))
origin_y=$((Y + HEIGHT - 540))
# Moves the pointer to a point of the editor.
move_to() { xdotool mousemove "$((origin_x + $1))" "$((origin_y + $2))"; }
park() { move_to 400 300; } # over plain panel: no hover shade, no badge

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
# Prints the process's share of one core, in percent, over $seconds.
measure() {
    local hz t0 t1 w0 w1
    hz=$(getconf CLK_TCK)
    t0=$(cpu_ticks)
    w0=$(date +%s%N)
    sleep "$seconds"
    t1=$(cpu_ticks)
    w1=$(date +%s%N)
    awk -v t="$((t1 - t0))" -v hz="$hz" -v ns="$((w1 - w0))" 'BEGIN { printf "%.2f", 100 * t / hz / (ns / 1e9) }'
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

park
sleep "$settle_seconds"
idle=$(measure)
printf 'editor-cpu: idle     %5s %% of one core (limit %s %%): nothing changing, %s s\n' "$idle" "$idle_limit" "$seconds"

# MC-202 (no sections to open), LFO RATE to the top.
move_to 774 49 && xdotool click 1
move_to 37 169 && xdotool click 1
park
sleep 1
# Holds four keys in turn, half a second each.
(
    keys=(81 145 273 401)
    while :; do
        for x in "${keys[@]}"; do
            move_to "$x" 498 && xdotool mousedown 1
            sleep 0.4
            xdotool mouseup 1
            sleep 0.1
        done
    done
) &
player_pid=$!
sleep 2
playing=$(measure)
kill "$player_pid" 2>/dev/null || true
wait "$player_pid" 2>/dev/null || true
xdotool mouseup 1
printf 'editor-cpu: playing  %5s %% of one core (limit %s %%): LFO LED blinking at LFO RATE 10 on the MC-202,\n' \
    "$playing" "$playing_limit"
echo "                               on-screen keys held in turn, two a second; no audio device, no sequence, $seconds s"

status=0
above "$idle" "$idle_limit" && { echo "editor-cpu: idle is above $idle_limit %" >&2; status=1; }
above "$playing" "$playing_limit" && { echo "editor-cpu: playing is above $playing_limit %" >&2; status=1; }
exit "$status"
