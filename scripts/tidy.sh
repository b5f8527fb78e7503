#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the program's own
# sources (source/, not the framework), with the compile commands of build/
# (bash scripts/build.sh first). Exit status 0 when nothing is found.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh clang-tidy
if [ ! -f build/compile_commands.json ]; then
    echo "tidy: build/compile_commands.json is missing; run bash scripts/build.sh first" >&2
    exit 2
fi
mapfile -t files < <(git ls-files 'source/*.cpp')
# The build compiles with GCC; its vector-width flag means nothing to clang.
clang-tidy -p build --quiet --extra-arg=-Wno-unknown-warning-option \
    --extra-arg=-Wno-unused-command-line-argument "${files[@]}"
