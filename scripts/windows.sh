#!/usr/bin/env bash
# Builds the Windows programs (qvx-bootloader.exe, qvx-flash.exe) and their installer
# (qvx-bootloader-setup.exe) into build-win32/, installing what is missing (Debian).
# With "test", then runs their tests under Wine (scripts/windows_test.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest libcli11-dev nsis imagemagick)
if [[ ${1:-} == test ]]; then
    packages+=(wine wine64 xvfb x11-utils)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "Missing packages. Install them as root, then run this again:" >&2
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

win_dir=${WIN32_BUILD_DIR:-build-win32}
cmake -S . -B "$win_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$win_dir" --target all win32-tests window-views

if [[ ${1:-} == test ]]; then
    bash scripts/windows_test.sh
fi
