#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer over the whole build, in build-fuzz/) and runs
# each one:
#   1. every input saved in fuzz/regressions/<target>/ once, as a regression;
#   2. FUZZ_SECONDS seconds (default 60) of fuzzing over a scratch copy of
#      fuzz/corpus/<target>/ in build-fuzz/fuzz-work/, so nothing is written
#      into the repository. Crashing inputs land in build-fuzz/fuzz-artifacts/.
# Prints executions, seconds and coverage per target and exits non-zero when
# any target crashes, leaks, hangs or fails one of its checks.
#
# Environment: FUZZ_SECONDS (per target), FUZZ_TARGETS (space-separated
# subset), FUZZ_BUILD_JOBS (ninja -j, default 1), FUZZ_TIMEOUT (seconds one
# input may take, default 30). Installs clang and its runtime libraries if
# they are missing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# Let ccache share objects between clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

seconds="${FUZZ_SECONDS:-60}"
targets=(${FUZZ_TARGETS:-fuzz_state fuzz_preset_file fuzz_pattern_image fuzz_midi_block})
jobs="${FUZZ_BUILD_JOBS:-1}"
timeout="${FUZZ_TIMEOUT:-30}"
build="build-fuzz"

# --- tools --------------------------------------------------------------------
bash scripts/setup.sh clang libclang-rt-14-dev

# --- build --------------------------------------------------------------------
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEX_FUZZ=ON \
    -DQUORVEX_BUILD_TESTS=OFF \
    -DQUORVEX_BUILD_BENCHMARKS=OFF \
    -DQUORVEX_WERROR=OFF
ninja -C "$build" -j"$jobs" "${targets[@]}"

# --- run ----------------------------------------------------------------------
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
summary=()
for t in "${targets[@]}"; do
    bin="$build/fuzz/$t"
    logs="$build/fuzz-logs"
    work="$build/fuzz-work/$t"
    artifacts="$build/fuzz-artifacts/$t"
    # The targets make their scratch home folders under TMPDIR; a crashed
    # run leaves its folder behind, so each run starts from an empty one.
    export TMPDIR="$root/$build/fuzz-tmp/$t"
    rm -rf "$TMPDIR"
    mkdir -p "$logs" "$artifacts" "$TMPDIR"

    regressions=()
    if [ -d "fuzz/regressions/$t" ]; then
        while IFS= read -r -d '' f; do regressions+=("$f"); done \
            < <(find "fuzz/regressions/$t" -type f ! -name '.*' -print0 | sort -z)
    fi
    if [ ${#regressions[@]} -gt 0 ]; then
        echo "== $t: ${#regressions[@]} regression input(s)"
        if ! "$bin" -timeout="$timeout" "${regressions[@]}" >"$logs/$t.regressions.log" 2>&1; then
            echo "!! $t: a regression input fails; see $logs/$t.regressions.log"
            tail -n 40 "$logs/$t.regressions.log"
            failed+=("$t (regression)")
        fi
    fi

    echo "== $t: fuzzing for ${seconds}s"
    rm -rf "$work"
    mkdir -p "$work"
    cp -R "fuzz/corpus/$t/." "$work/"
    status=0
    started=$SECONDS
    "$bin" -max_total_time="$seconds" -print_final_stats=1 -timeout="$timeout" \
        -artifact_prefix="$artifacts/" "$work" >"$logs/$t.log" 2>&1 || status=$?

    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$t.log" | tail -n 1)"
    # libFuzzer's own "Done ... in N second(s)" when the run ends normally,
    # the wall-clock time up to the failure otherwise.
    took="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$logs/$t.log" | tail -n 1)"
    took="${took:-$((SECONDS - started))}"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$logs/$t.log" | tail -n 1)"
    cov="$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$logs/$t.log" | tail -n 1)"
    line="$(printf '%-20s %10s execs %5ss %6s exec/s  %s' "$t" "${runs:-?}" "${took:-?}" "${rate:-?}" "${cov:-}")"
    if [ "$status" -ne 0 ]; then
        line="$line  FAILED (exit $status)"
        failed+=("$t")
        echo "!! $t failed; log: $logs/$t.log"
        grep -E '^(fuzz check failed|==[0-9]+==ERROR|SUMMARY)|runtime error|artifact_prefix|Test unit written' \
            "$logs/$t.log" | head -n 20 || true
        echo "   Keep the input as a regression case: copy it into fuzz/regressions/$t/"
    fi
    echo "$line"
    summary+=("$line")
done

echo
echo "== summary (FUZZ_SECONDS=$seconds)"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "failed: ${failed[*]}"
    exit 1
fi
