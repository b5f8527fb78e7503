#!/usr/bin/env bash
# Builds the static Windows (mingw-w64) libraries that Debian packages only
# for Linux: libpng and libjpeg-turbo (the framework's image loaders), expat
# (checks documents before the framework parses them), Highway (the voice
# loop's instruction-set dispatch) and GoogleTest (the tests). Each comes
# from Debian's own source package (GoogleTest from the installed sources in
# /usr/src/googletest); nothing prebuilt is downloaded.
#
# Usage: scripts/windows-deps.sh PREFIX
# Installs into PREFIX (lib/, include/, lib/cmake/, lib/pkgconfig/) and
# writes PREFIX/.complete once everything is there, so a later run with the
# same set of libraries does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
prefix="$(realpath -m "${1:?usage: scripts/windows-deps.sh PREFIX}")"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
stamp="$prefix/.complete"
# Changing this list (or a library's options below) rebuilds the prefix.
recipe="libpng1.6 libjpeg-turbo expat highway googletest v1"

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; then
    exit 0
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvex-windows-deps.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Debian's source packages, through a private apt configuration so that the
# system's own sources list stays as it is.
mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d"
cat > "$work/apt/sources.list.d/sources.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
cat > "$work/apt/apt.conf" <<EOF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$work/apt/sources.list.d";
Dir::State::Lists "$work/apt/lists";
Dir::Cache::archives "$work/apt/archives";
APT::Sandbox::User "root";
EOF
mkdir -p "$work/apt/archives/partial"
export APT_CONFIG="$work/apt/apt.conf"
apt-get update -q >/dev/null

# Unpacks a source package with Debian's patches applied into $work/src and
# prints its folder. The security archive sometimes lists a version whose
# files it no longer serves; the stable release's own (point-release)
# version is taken then.
fetch_source() {
    local package="$1" dir="$work/src/$1"
    mkdir -p "$dir"
    (cd "$dir" && { apt-get source -q "$package" >/dev/null 2>&1 \
        || { rm -rf "${dir:?}"/*; apt-get source -q "$package/bookworm" >/dev/null; }; })
    find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

cmake_build() {
    local name="$1" source="$2" log="$work/$1.log"
    shift 2
    echo "windows-deps: building $name"
    if ! { cmake -S "$source" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
               -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
               -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -Wno-dev "$@" \
           && cmake --build "$work/build-$name" --parallel "$(nproc)" \
           && cmake --install "$work/build-$name"; } > "$log" 2>&1; then
        tail -n 40 "$log"
        echo "windows-deps: building $name failed" >&2
        return 1
    fi
}

rm -rf "$prefix"
mkdir -p "$prefix"

cmake_build libpng "$(fetch_source libpng1.6)" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF

# Only the framework's JPEG loader links it, so no SIMD (and no assembler).
jpeg="$(fetch_source libjpeg-turbo)"
cmake_build libjpeg-turbo "$jpeg" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF
# Its Windows header declares `boolean` only when rpcndr.h has not been read,
# but the framework includes it inside a namespace of its own, after
# windows.h: declare it there unconditionally.
sed -i "s|^#ifndef __RPCNDR_H__.*|#if 1|" "$prefix/include/jconfig.h"
grep -q 'typedef unsigned char boolean;' "$prefix/include/jconfig.h"
# The framework's loader reads the library's private declarations too, which
# Debian's Linux package installs beside the public ones.
cp "$jpeg/jpegint.h" "$prefix/include/"

# The upstream tarball keeps the library in a folder of its own.
expat="$(fetch_source expat)"
[ -f "$expat/CMakeLists.txt" ] || expat="$expat/expat"
# Debian's security patches test `XML_DTD == 1`, which its own (autotools)
# build defines; the CMake header defines it empty.
sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$expat/expat_config.h.cmake"
cmake_build expat "$expat" \
    -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF

cmake_build highway "$(fetch_source highway)" \
    -DHWY_ENABLE_TESTS=OFF -DHWY_ENABLE_EXAMPLES=OFF -DHWY_ENABLE_CONTRIB=OFF -DHWY_ENABLE_INSTALL=ON \
    -DHWY_WARNINGS_ARE_ERRORS=OFF

cmake_build googletest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF

echo "$recipe" > "$stamp"
echo "windows-deps: installed into $prefix"
