#!/usr/bin/env bash
# Records a second through the real cdc_acm driver at full speed, from the loader and
# from a plain write loop, the lead of the count over what a slower controller has read,
# and how soon the window shows a gadget's unbind and bind: runs the USB test bed (as
# root) and shows its figures.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
bash scripts/usb-vm.sh "${BUILD_DIR:-build}" | grep -E 'benchmark:|lead' || true
