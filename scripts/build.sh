#!/usr/bin/env bash
# Configures and builds everything (plug-ins, renderer, tests, benchmarks) in
# build/, Release, with ccache when available.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc)"
