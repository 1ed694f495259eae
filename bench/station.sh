#!/usr/bin/env bash
# The station with 8 controllers behind 9600-baud lines, 600 records each, against one
# alone: line busy, whole run, processor time a minute.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
cmake --build "${BUILD_DIR:-build}" --target station-benchmark qvx-flash >/dev/null
"${BUILD_DIR:-build}/station-benchmark" "${BUILD_DIR:-build}/qvx-flash" "${1:-8}" "${2:-600}"
