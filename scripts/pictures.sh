#!/usr/bin/env bash
# Renders the main window in its four views to docs/ (offscreen, with the simulated
# controller and the sample firmware file), and the station's window at the moment its
# demo shows every state of a tile, at 1x and, into docs/2x/, at 2x.
# The file is chosen where a user keeps it, /home/field/velkar/samples/demo.hex: the
# renderer runs in a mount namespace of its own (as root or in a user namespace) whose
# /home is a fresh, empty tmpfs, so that no path of this checkout shows in the pictures.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
cmake --build "${BUILD_DIR:-build}" --target render-views render-station >/dev/null
mkdir -p docs/2x
render_views=$(realpath "${BUILD_DIR:-build}/render-views")
render_station=$(realpath "${BUILD_DIR:-build}/render-station")
samples=$PWD/samples
docs=$PWD/docs
unshare --mount --map-root-user --propagation private bash -euo pipefail -c '
    mount -t tmpfs home /home
    mkdir -p /home/field/velkar/samples
    cp "$2/demo.hex" /home/field/velkar/samples/
    QT_QPA_PLATFORM=offscreen "$1" "$3" /home/field/velkar/samples/demo.hex
    QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$1" "$3/2x" /home/field/velkar/samples/demo.hex
    # The station window shows a failed unit'"'"'s port: pseudo-terminals of a fresh instance,
    # numbered from 0 in the order the demo makes them. Its settings start fresh too.
    mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts
    mount --bind /dev/pts/ptmx /dev/ptmx
    station() { # SCALE FOLDER
        rm -rf /home/field/.config /home/field/velkar/station.jsonl
        env -u XDG_CONFIG_HOME HOME=/home/field QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$1 \
            "$render_station" "$2" /home/field/velkar/samples/demo.hex /home/field/velkar/station.jsonl
    }
    render_station=$4
    station 1 "$3"
    station 2 "$3/2x"
' pictures "$render_views" "$samples" "$docs" "$render_station"
