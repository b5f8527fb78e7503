#!/usr/bin/env bash
# What the voice engine costs, scene by scene: instructions per output sample
# (valgrind's callgrind over renders of 0.5 s and 1.5 s, the difference divided
# by the 48,000 extra samples, so start-up cancels) and the real-time factor
# from the benchmark (build/benchmarks/quorvex_benchmarks, runCostScene; the
# median of three runs, as a shared machine's neighbours move single runs by
# up to a third).
#
# Every scene: the default preset with the sequencer off and grit 0, 48 kHz,
# 512-sample blocks, mono output; one held A2, or six held notes in poly.
# valgrind reports a processor without AVX-512, so the counts are those of
# the AVX2 copy of the voice engine's sample loop; the benchmark runs the
# best copy the processor has.
# Uses the binaries already built in build/ (Release); builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh valgrind >/dev/null

render=build/tools/quorvex-render
bench=build/benchmarks/quorvex_benchmarks
for bin in "$render" "$bench"; do
    [[ -x $bin ]] || { echo "cost: $bin is not built (scripts/build.sh)" >&2; exit 2; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

held_a2=(--note 45:100:0:10000)
six_notes=(--note 33:100:0:10000 --note 40:100:0:10000 --note 45:100:0:10000
           --note 48:100:0:10000 --note 52:100:0:10000 --note 57:100:0:10000)

# Instructions the renderer executes for a render of $1 seconds, counted in
# its render loop (blocks, WAV writing) only: start-up work such as reading
# the preset folder varies from run to run and would not cancel exactly.
instructions() {
    local seconds=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file="$tmp/callgrind.out" \
        --collect-atstart=no --toggle-collect='quorvex::host::OfflineHost::renderSpan*' \
        "$render" -o "$tmp/out.wav" --channels 1 --block 512 --transport none --seed 1 \
        --set seq_on=0 --set grit=0 --seconds "$seconds" "$@" 2>&1 >/dev/null |
        sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

"$bench" --benchmark_filter='^runCostScene/' --benchmark_min_time=0.5 --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json \
    >"$tmp/bench.json" 2>/dev/null

realtime() {
    /usr/bin/python3 - "$tmp/bench.json" "$1" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
print("%.0fx" % next(r["realtime_x"] for r in runs if r["name"] == "runCostScene/" + sys.argv[2] + "_median"))
PY
}

printf '| scene | instructions per output sample | target | real time |\n'
printf '|---|---|---|---|\n'
scene() { # label, benchmark name, target, renderer options...
    local label=$1 name=$2 target=$3
    shift 3
    local short long
    short=$(instructions 0.5 "$@")
    long=$(instructions 1.5 "$@")
    printf '| %s | %d | %s | %s |\n' "$label" $(((long - short) / 48000)) "$target" "$(realtime "$name")"
}
scene '"TB-303" mono, fx off' cost_tb303_mono '<= 750' --set model=2 --set fx_on=0 "${held_a2[@]}"
scene '"MC-202" mono, fx off' cost_mc202_mono '<= 650' --set model=0 --set fx_on=0 "${held_a2[@]}"
scene '"Vazarov" mono, fx off' cost_vazarov_mono '<= 750' --set model=1 --set fx_on=0 "${held_a2[@]}"
scene '"TB-303" six poly voices, dry' cost_tb303_six_poly '<= 2000, >= 100x' --set model=2 --set poly=1 --set fx_on=0 "${six_notes[@]}"
scene '"MC-202" six poly voices, dry' cost_mc202_six_poly '<= 2000, >= 100x' --set model=0 --set poly=1 --set fx_on=0 "${six_notes[@]}"
scene '"Vazarov" six poly voices, dry' cost_vazarov_six_poly '<= 2000, >= 100x' --set model=1 --set poly=1 --set fx_on=0 "${six_notes[@]}"
scene '"TB-303" mono, default effects on' cost_tb303_mono_fx '<= 1000' --set model=2 --set fx_on=1 "${held_a2[@]}"

# What a host pays for the processor itself: instructions in processBlock per
# output sample, the default preset as it is (grit on, effects off, the
# sequencer on but no transport), the same 0.5 s / 1.5 s difference.
processor_cost() { # block size, renderer options...
    local block=$1
    shift
    local seconds counts=()
    for seconds in 0.5 1.5; do
        counts+=("$(valgrind --tool=callgrind --callgrind-out-file="$tmp/callgrind.out" \
            --collect-atstart=no --toggle-collect='QuorvexProcessor::processBlock*' \
            "$render" -o "$tmp/out.wav" --channels 1 --block "$block" --transport none --seed 1 \
            --seconds "$seconds" "$@" 2>&1 >/dev/null |
            sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p')")
    done
    echo $(((counts[1] - counts[0]) / 48000))
}
silent=$(processor_cost 512 --set grit=0)
long=$(processor_cost 512 "${held_a2[@]}")
short=$(processor_cost 16 "${held_a2[@]}")
printf '\n| processBlock, per output sample | instructions | target |\n|---|---|---|\n'
printf '| silent instance (no note, grit 0) | %d | <= 20 |\n' "$silent"
printf '| held A2, 512-sample blocks | %d | |\n' "$long"
printf '| held A2, 16-sample blocks | %d (%s x) | <= 1.15 x |\n' "$short" \
    "$(/usr/bin/python3 -c "print('%.3f' % ($short / $long))")"
