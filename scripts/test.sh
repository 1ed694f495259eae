#!/usr/bin/env bash
# Builds everything and runs every test headless.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
bash scripts/package_test.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j2 --timeout 600
bash scripts/sanitize.sh
bash scripts/fuzz.sh
bash scripts/windows.sh test # the Windows programs, tested under Wine
bash scripts/usb-vm.sh "${BUILD_DIR:-build}" # the real USB stack, in a virtual machine
