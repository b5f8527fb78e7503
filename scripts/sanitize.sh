#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the concurrency tests with ThreadSanitizer, each in a build directory
# of its own, and runs them. Only the targets each run needs are built.
set -euo pipefail
cd "$(dirname "$0")/.."
# Let ccache share objects between clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_BUILD_BENCHMARKS=OFF -DQUORVEX_BUILD_HOST_TESTS=OFF)

# Address and undefined behaviour: the whole suite.
cmake -S . -B build-asan "${common[@]}" -DQUORVEX_SANITIZE=address,undefined
cmake --build build-asan --parallel "$(nproc)" --target \
    quorvex_unit_tests quorvex_engine_tests quorvex_realtime_tests quorvex_sequencer_alloc_tests quorvex_render_tests \
    quorvex-render
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"

# Threads: the tests that drive the processor from two threads at once (the
# audio thread rendering while another restores state), and the pattern
# hand-over under load.
cmake -S . -B build-tsan "${common[@]}" -DQUORVEX_SANITIZE=thread
cmake --build build-tsan --parallel "$(nproc)" --target quorvex_engine_tests quorvex_unit_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build-tsan/tests/quorvex_engine_tests --gtest_filter='*RestoresDuringPlayback*:SequencerPlayback.*'
build-tsan/tests/quorvex_unit_tests --gtest_filter='PatternExchange*'
