#!/usr/bin/env bash
# Renders the main window in its four views to docs/ (offscreen, with the simulated
# controller and the sample firmware file), at 1x and, into docs/2x/, at 2x.
# The file is chosen where a user keeps it, /home/field/velkar/samples/demo.hex: the
# renderer runs in a mount namespace of its own (as root or in a user namespace) whose
# /home is a fresh, empty tmpfs, so that no path of this checkout shows in the pictures.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
cmake --build "${BUILD_DIR:-build}" --target render-views >/dev/null
mkdir -p docs/2x
render_views=$(realpath "${BUILD_DIR:-build}/render-views")
samples=$PWD/samples
docs=$PWD/docs
unshare --mount --map-root-user --propagation private bash -euo pipefail -c '
    mount -t tmpfs home /home
    mkdir -p /home/field/velkar/samples
    cp "$2/demo.hex" /home/field/velkar/samples/
    QT_QPA_PLATFORM=offscreen "$1" "$3" /home/field/velkar/samples/demo.hex
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$1" "$3/2x" /home/field/velkar/samples/demo.hex
' pictures "$render_views" "$samples" "$docs"
