#!/usr/bin/env bash
# Builds and starts the loader against a simulated controller.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    echo "No display found: showing the window offscreen (QT_QPA_PLATFORM=offscreen)." >&2
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
exec "${BUILD_DIR:-build}/qvx-bootloader-demo"
