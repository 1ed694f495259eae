#!/usr/bin/env bash
# Builds and starts the loader against a simulated controller.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]]; then
    echo "No display: run this from a desktop session, or under Xvfb: xvfb-run $0" >&2
    exit 1
fi
exec "${BUILD_DIR:-build}/qvx-bootloader-demo"
