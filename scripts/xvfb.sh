# Sourced by the scripts that show the editor: start_xvfb WIDTHxHEIGHT WORK
# starts a private Xvfb that picks a free display number, waits until it is
# ready and sets xvfb_pid and xvfb_display (":N"). Exits with status 2 when
# the server does not start. The caller stops it (kill "$xvfb_pid").
start_xvfb() {
    local size=$1 work=$2
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        grep -q '^[0-9]' "$work/display" 2>/dev/null && break
        kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 2; }
        sleep 0.1
    done
    xvfb_display=":$(head -n1 "$work/display")"
    [[ $xvfb_display != ":" ]] || { echo "Xvfb did not start" >&2; exit 2; }
}
