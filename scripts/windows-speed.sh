#!/usr/bin/env bash
# Times the Windows renderer under Wine against the Linux renderer on the
# same scene, side by side: three alternating runs of each, the median of
# each's real-time factor, their ratio, and the instruction set each copy of
# the voice loop runs. Needs build/ and build-win/ (scripts/build.sh,
# scripts/windows.sh). A measurement, not a test: the figures move with the
# machine's load.
#
# Usage: scripts/windows-speed.sh [RENDER ARGUMENTS...]
# (default: the "TB-303" acid line with effects, 240 s of audio)
set -euo pipefail
cd "$(dirname "$0")/.."

scene=("$@")
if [ ${#scene[@]} -eq 0 ]; then
    scene=(--preset "303 - Classic Acid" --seconds 240 --seed 1 --set fx_on=1)
fi
out="$(mktemp -d "${TMPDIR:-/tmp}/quorvex-speed.XXXXXX")"
trap 'rm -rf "$out"' EXIT
export HOME="$out/home"
mkdir -p "$HOME"

wine_run=(tests/windows/wine-run.sh build-win/wine)
linux=()
windows=()
for run in 1 2 3; do
    line="$(build/tools/quorvex-render -o "$out/linux.wav" "${scene[@]}" | tail -n 1)"
    linux+=("$line")
    line="$("${wine_run[@]}" build-win/tools/quorvex-render.exe -o "$out/windows.wav" "${scene[@]}" | tr -d '\r' | tail -n 1)"
    windows+=("$line")
done

# "... 12.3x real time (AVX3)" -> "12.3 AVX3"
factor() { sed -E 's/.* ([0-9.]+)x real time \(([A-Za-z0-9_]+)\)$/\1 \2/'; }
median() { sort -n | sed -n 2p; }
linux_median="$(printf '%s\n' "${linux[@]}" | factor | median)"
windows_median="$(printf '%s\n' "${windows[@]}" | factor | median)"
echo "scene: ${scene[*]}"
echo "Linux renderer:           $(printf '%s\n' "${linux[@]}" | factor | cut -d' ' -f1 | tr '\n' ' ')-> median ${linux_median%% *}x (${linux_median##* })"
echo "Windows renderer (Wine):  $(printf '%s\n' "${windows[@]}" | factor | cut -d' ' -f1 | tr '\n' ' ')-> median ${windows_median%% *}x (${windows_median##* })"
awk -v w="${windows_median%% *}" -v l="${linux_median%% *}" 'BEGIN { printf "Windows / Linux: %.2f\n", w / l }'
