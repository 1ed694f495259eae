#!/usr/bin/env bash
# Builds the Windows programs (qvx-bootloader.exe, qvx-flash.exe) and their installer
# (qvx-bootloader-setup.exe) into build-win32/, installing what is missing (Debian).
# With "test", then runs their tests under Wine (scripts/windows_test.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

packages=("${windows_packages[@]}")
if [[ ${1:-} == test ]]; then
    packages+=("${windows_test_packages[@]}")
fi
install_missing_packages "${packages[@]}"

win_dir=${WIN32_BUILD_DIR:-build-win32}
cmake -S . -B "$win_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$win_dir" --target all win32-tests window-views station-window fake-usb-devices \
    file-dialog-folder

if [[ ${1:-} == test ]]; then
    bash scripts/windows_test.sh
fi
