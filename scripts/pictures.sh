#!/usr/bin/env bash
# Renders the main window in its four views to docs/ (offscreen, with the simulated
# controller and the sample firmware file).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
cmake --build "${BUILD_DIR:-build}" --target render-views >/dev/null
mkdir -p docs
QT_QPA_PLATFORM=offscreen "${BUILD_DIR:-build}/render-views" docs "$PWD/samples/demo.hex"
