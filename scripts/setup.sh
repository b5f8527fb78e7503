#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, plus any named
# on the command line. Idempotent: it only calls apt-get when something is
# missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config
    juce-modules-source
    libasound2-dev libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxext-dev libxrandr-dev libxrender-dev libxinerama-dev libxcursor-dev
    libgtest-dev libbenchmark-dev libexpat1-dev libhwy-dev
    libjack-jackd2-dev
    jackd2 python3-jack-client python3-numpy xvfb xauth
    lilv-utils
    dpkg-dev help2man lintian desktop-file-utils patchelf libxss1
    ardour
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
