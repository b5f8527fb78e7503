#!/usr/bin/env bash
# Sets up, builds, and runs the whole test suite: the plain Release build
# (unit, engine, real-time, renderer and plug-in hosting tests), clang-tidy's
# checks over the program's sources, the Windows
# cross build with its tests under Wine, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the concurrency tests
# under ThreadSanitizer, and a bounded run of every fuzzer with its saved
# regression inputs.
set -euo pipefail
cd "$(dirname "$0")/.."
# Let ccache share objects between clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# How long each part took, for the cold and warm figures in the README.
stage() { printf '\n== %s (at %d min %02d s)\n' "$1" $((SECONDS / 60)) $((SECONDS % 60)); }

stage "set-up and Linux build"
scripts/setup.sh
scripts/build.sh
stage "Linux tests"
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
stage "clang-tidy"
scripts/tidy.sh

stage "Windows build and its tests under Wine"
scripts/windows.sh --test

stage "sanitizer builds and tests"
scripts/sanitize.sh
stage "fuzzers"
FUZZ_BUILD_JOBS="$(nproc)" FUZZ_SECONDS="${FUZZ_SECONDS:-60}" scripts/fuzz.sh
stage "done"
