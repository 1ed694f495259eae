#!/usr/bin/env bash
# The station's window (Qt, offscreen) with 8 controllers behind 9600-baud lines, 600
# records each: every line's busy share, the window's own processor time, and how late
# its event loop runs a timer due every 10 ms.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
cmake --build "${BUILD_DIR:-build}" --target station-window-benchmark qvx-flash >/dev/null
QT_QPA_PLATFORM=offscreen "${BUILD_DIR:-build}/station-window-benchmark" \
    "${BUILD_DIR:-build}/qvx-flash" "${1:-8}" "${2:-600}"
