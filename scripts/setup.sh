#!/usr/bin/env bash
# Installs what the build needs (Debian), then configures and builds into build/.
# Sourced by demo.sh and test.sh; safe to run again.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

packages=(cmake ninja-build g++ qt6-base-dev libgtest-dev libcli11-dev nettle-dev fonts-liberation2 time bc dpkg-dev file help2man)
install_missing_packages "${packages[@]}"

build_type=${BUILD_TYPE:-RelWithDebInfo}
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$build_dir"
