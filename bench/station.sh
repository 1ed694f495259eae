#!/usr/bin/env bash
# The station with 8 controllers behind 9600-baud lines, 600 records each, against one
# alone: line busy, whole run, processor time a minute.
# Usage: bash bench/station.sh [CONTROLLERS [RECORDS]] [--metrics]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
cmake --build "${BUILD_DIR:-build}" --target station-benchmark qvx-flash >/dev/null
metrics=()
positional=()
for arg in "$@"; do
    if [[ $arg == --metrics ]]; then metrics=(--metrics); else positional+=("$arg"); fi
done
"${BUILD_DIR:-build}/station-benchmark" "${BUILD_DIR:-build}/qvx-flash" "${positional[0]:-8}" \
    "${positional[1]:-600}" "${metrics[@]}"
