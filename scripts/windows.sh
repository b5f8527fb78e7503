#!/usr/bin/env bash
# Cross-builds the Windows (64-bit) VST3, Standalone and renderer in
# build-win/ with Debian's mingw-w64, and packs them with an install note into
# dist/QuorvexTonalith-<version>-win64.zip.
#
#   scripts/windows.sh          install what is missing, build, pack
#   scripts/windows.sh --test   also build the Windows tests and run them under
#                               Wine (needs the Linux build in build/, which
#                               the Windows renderer is compared with)
set -euo pipefail
cd "$(dirname "$0")/.."
# Let ccache share objects between clones of the project in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

run_tests=0
case "${1:-}" in
    "") ;;
    --test) run_tests=1 ;;
    *) echo "usage: scripts/windows.sh [--test]" >&2; exit 2 ;;
esac

if [ "$run_tests" -eq 1 ] && [ ! -x build/tools/quorvex-render ]; then
    echo "scripts/windows.sh --test: build the Linux renderer first (scripts/build.sh)" >&2
    exit 1
fi

scripts/setup.sh mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
    libz-mingw-w64-dev googletest wine wine64 xvfb xauth xdotool imagemagick zip
scripts/windows-deps.sh build-win-deps

cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DQUORVEX_WINDOWS_DEPS="$PWD/build-win-deps" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DQUORVEX_BUILD_BENCHMARKS=OFF \
    -DQUORVEX_LINUX_RENDERER="$PWD/build/tools/quorvex-render"

products=(QuorvexTonalith_VST3 QuorvexTonalith_Standalone quorvex-render)
if [ "$run_tests" -eq 1 ]; then
    cmake --build build-win --parallel "$(nproc)"
else
    cmake --build build-win --parallel "$(nproc)" --target "${products[@]}"
fi

# Every binary must start on a plain Windows: only system DLLs imported.
artefacts=build-win/QuorvexTonalith_artefacts/Release
binaries=("$artefacts/VST3/Quorvex Tonalith.vst3/Contents/x86_64-win/Quorvex Tonalith.vst3"
          "$artefacts/Standalone/Quorvex Tonalith.exe"
          build-win/tools/quorvex-render.exe)
python3 tests/windows/check_imports.py "${binaries[@]}"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)"
stage="build-win/package/QuorvexTonalith-$version-win64"
rm -rf "$stage"
mkdir -p "$stage"
cp -r "$artefacts/VST3/Quorvex Tonalith.vst3" "$artefacts/Standalone/Quorvex Tonalith.exe" \
    build-win/tools/quorvex-render.exe "$stage/"
sed "s/@VERSION@/$version/g" resources/windows/INSTALL.txt | sed 's/$/\r/' > "$stage/INSTALL.txt"
find "$stage" -type f \( -name '*.exe' -o -path '*x86_64-win/*.vst3' \) -exec x86_64-w64-mingw32-strip {} +
mkdir -p dist
zip_file="$PWD/dist/QuorvexTonalith-$version-win64.zip"
rm -f "$zip_file"
(cd "$(dirname "$stage")" && zip -q -r -X "$zip_file" "$(basename "$stage")")
echo "Windows build: $zip_file"

if [ "$run_tests" -eq 1 ]; then
    # On an X display of its own (the Standalone and the hosted editor), in one
    # Wine session. Windows programs share the test prefix's documents
    # folder: one test at a time.
    xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        session=tests/windows/wine-session.sh
        trap "$session stop build-win/wine" EXIT
        "$session" start build-win/wine
        ctest --test-dir build-win --output-on-failure --parallel 1 --timeout 900'
fi
