#!/usr/bin/env bash
# Records a second through a pseudo-terminal against a plain write loop, and the share
# of the time the line is busy at 9600 baud with the largest lead, idle and busy, and how
# soon a transfer given up while held lets go of the port, idle and busy.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
cmake --build "${BUILD_DIR:-build}" --target transfer-benchmark >/dev/null
"${BUILD_DIR:-build}/transfer-benchmark" throughput 50000
"${BUILD_DIR:-build}/transfer-benchmark" link 600
"${BUILD_DIR:-build}/transfer-benchmark" release 20
