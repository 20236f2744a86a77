#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quelvo needs.
set -euo pipefail

packages=(
    juce-modules-source fst-dev cmake ninja-build g++ pkg-config ccache
    libgtest-dev libbenchmark-dev libfftw3-dev libzita-convolver-dev
    libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev
    libexpat1-dev libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
    libglib2.0-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    xvfb xauth libgl1-mesa-dri fonts-open-sans clang-format
    clang libclang-rt-14-dev
    valgrind
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
