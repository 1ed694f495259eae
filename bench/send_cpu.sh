#!/usr/bin/env bash
# CPU time of the loader during a paced 9600-baud transfer through the window, per minute.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
cmake --build "${BUILD_DIR:-build}" --target send-cpu-benchmark >/dev/null
QT_QPA_PLATFORM=offscreen "${BUILD_DIR:-build}/send-cpu-benchmark" 700
