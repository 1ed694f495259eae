#!/usr/bin/env bash
# Builds the Debian packages from the build folder and checks them: lintian with no error
# and no warning, each file in its package, a qvx-flash that depends on no graphical
# library, and (as root) an install of both, qvx-flash --version, the station with the
# qvx-flash it runs beside it, both installed demos started offscreen, and the removal of
# both.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build_dir=$(realpath "${BUILD_DIR:-build}")
is_root=0
[[ $(id -u) -eq 0 ]] && is_root=1
source scripts/packages.sh
install_missing_packages "${package_test_packages[@]}"

rm -rf "$build_dir/packages"
(cd "$build_dir" && cpack -G DEB >/dev/null)
flash=$(echo "$build_dir"/packages/qvx-flash_*.deb)
window=$(echo "$build_dir"/packages/qvx-bootloader_*.deb)
[[ -f $flash && -f $window ]] || { echo "package test: cpack made no packages" >&2; exit 1; }

# lintian warns that root should not run it; that notice is not about the packages.
lintian_status=0
lintian_output=$(lintian --fail-on error,warning --tag-display-limit 0 "$flash" "$window" 2>&1) ||
    lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_output" || true
((lintian_status == 0)) || { echo "package test: lintian found errors or warnings" >&2; exit 1; }

# Each program with its desktop entry, AppStream data, icons and manual page, in the
# package that must hold it: the windows in qvx-bootloader, qvx-flash on its own.
declare -A package_of=([qvx-bootloader]=$window [qvx-flash]=$flash)
expected=(
    "qvx-flash ./usr/bin/qvx-flash"
    "qvx-flash ./usr/lib/udev/rules.d/70-qvx-controller.rules"
    "qvx-flash ./usr/share/man/man1/qvx-flash.1.gz"
    "qvx-flash ./usr/share/qvx-flash/prometheus/qvx-station-alerts.yml"
    "qvx-flash ./usr/share/doc/qvx-flash/examples/rsyslog-qvx-station-forward.conf"
    "qvx-flash ./usr/share/doc/qvx-flash/examples/rsyslog-qvx-site-collector.conf"
)
for program in qvx-bootloader qvx-station; do
    expected+=("qvx-bootloader ./usr/bin/$program" "qvx-bootloader ./usr/bin/$program-demo"
        "qvx-bootloader ./usr/share/man/man1/$program.1.gz"
        "qvx-bootloader ./usr/share/man/man1/$program-demo.1.gz -> $program.1.gz")
done
for id in com.velkar.Bootloader com.velkar.Station; do
    expected+=("qvx-bootloader ./usr/share/applications/$id.desktop"
        "qvx-bootloader ./usr/share/metainfo/$id.metainfo.xml")
    for size in 16 24 32 48 256; do
        expected+=("qvx-bootloader ./usr/share/icons/hicolor/${size}x$size/apps/$id.png")
    done
done
declare -A contents=()
for package in "${!package_of[@]}"; do
    # The path (and a link's target) after mode, owner, size, date and time.
    contents[$package]=$(dpkg-deb -c "${package_of[$package]}" |
        awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')
done
missing=0
for entry in "${expected[@]}"; do
    package=${entry%% *}
    file=${entry#* }
    grep -qxF -- "$file" <<<"${contents[$package]}" ||
        { echo "package test: $package lacks $file" >&2; missing=1; }
done
# The station window's own files (qvx-station, its demo, their desktop entries, icons and
# manual pages), not the station's alerting rules and log forwarding that qvx-flash ships.
grep -qE 'qvx-station(-demo)?(\.|$)' <<<"${contents[qvx-flash]}" &&
    { echo "package test: qvx-flash holds the station's window" >&2; missing=1; }
((missing == 0)) || exit 1
# The station runs the qvx-flash beside it, which must speak its own version's reports.
version=$(dpkg-deb -f "$window" Version)
depends=$(dpkg-deb -f "$window" Depends)
tr ',' '\n' <<<"$depends" | sed 's/^ *//' | grep -qxF "qvx-flash (= $version)" ||
    { echo "package test: qvx-bootloader does not need qvx-flash $version: $depends" >&2; exit 1; }

if dpkg-deb -f "$flash" Depends | grep -Eiq 'qt|x11|xcb|wayland|gl|egl|font'; then
    echo "package test: qvx-flash depends on a graphical library: $(dpkg-deb -f "$flash" Depends)" >&2
    exit 1
fi

if ((!is_root)); then
    echo "package test: packages built and lintian-clean; install check skipped (needs root)"
    exit 0
fi
for installed in qvx-bootloader qvx-flash; do
    if dpkg-query -W -f='${Status}' "$installed" 2>/dev/null | grep -q "install ok installed"; then
        echo "package test: $installed is installed already; remove it first" >&2
        exit 1
    fi
done

demo_tmp=$(mktemp -d)
cleanup() {
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Options::=--force-unsafe-io \
        qvx-bootloader qvx-flash >/dev/null 2>&1 || true
    rm -rf "$demo_tmp"
}
trap cleanup EXIT
install_packages() {
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        -o DPkg::Options::=--force-unsafe-io "$flash" "$window" >/dev/null
}
install_packages || { apt-get update -qq && install_packages; }

qvx-flash --version
[[ -f /usr/lib/udev/rules.d/70-qvx-controller.rules ]] ||
    { echo "package test: the udev rule was not installed" >&2; exit 1; }
ldd /usr/bin/qvx-flash | grep -Eiq 'qt|libX|libGL|libEGL|xcb|wayland' &&
    { echo "package test: installed qvx-flash links a graphical library" >&2; exit 1; }

# The station runs each transfer with the qvx-flash in its own folder.
station=$(command -v qvx-station) ||
    { echo "package test: qvx-station is not on the PATH" >&2; exit 1; }
[[ -x $(dirname "$(realpath "$station")")/qvx-flash ]] ||
    { echo "package test: no qvx-flash beside $station" >&2; exit 1; }

# The installed demos run offscreen until stopped; each is given three seconds. The
# loader's works on a copy of its installed samples, and is stopped only once it has made
# it (a busy machine may take longer than three seconds to start it: up to two minutes is
# waited for); it must still be running then. The station's is given a copy, as it writes
# the block copy beside the file.
status=0
ended_early() { # NAME STATUS LOG
    [[ $2 -eq 124 ]] && return 1
    echo "package test: the installed $1 ended early (status $2):" >&2
    cat "$3" >&2
}
demo_samples="$demo_tmp/qvx-bootloader-demo-*/samples/demo.hex"
TMPDIR=$demo_tmp QT_QPA_PLATFORM=offscreen timeout 120 qvx-bootloader-demo >"$demo_tmp/demo.log" 2>&1 &
demo=$!
demo_given_until=$((${EPOCHREALTIME/[.,]/} + 3000000)) # in microseconds
for _ in $(seq 1200); do
    compgen -G "$demo_samples" >/dev/null && ((${EPOCHREALTIME/[.,]/} >= demo_given_until)) && break
    kill -0 "$demo" 2>/dev/null || break
    sleep 0.1
done
compgen -G "$demo_samples" >/dev/null ||
    { echo "package test: the installed demo did not find its samples" >&2; status=1; }
demo_status=124 # still running: stopped here, as the time-out would have stopped it
if kill -0 "$demo" 2>/dev/null; then
    kill "$demo"
    wait "$demo" || true
else
    wait "$demo" || demo_status=$?
fi
ended_early qvx-bootloader-demo "$demo_status" "$demo_tmp/demo.log" && status=1
mkdir "$demo_tmp/station"
cp /usr/share/qvx-bootloader/samples/demo.hex "$demo_tmp/station/"
demo_status=0
TMPDIR=$demo_tmp QT_QPA_PLATFORM=offscreen timeout 3 qvx-station-demo "$demo_tmp/station/demo.hex" \
    --log "$demo_tmp/station/station.jsonl" >"$demo_tmp/station.log" 2>&1 || demo_status=$?
ended_early qvx-station-demo "$demo_status" "$demo_tmp/station.log" && status=1
((status == 0)) || exit 1

cleanup
trap - EXIT
if dpkg-query -W -f='${Status}\n' qvx-flash qvx-bootloader 2>/dev/null | grep -q "install ok installed"; then
    echo "package test: the packages were not removed" >&2
    exit 1
fi
echo "package test: built, lintian-clean, each file in its package, installed, ran qvx-flash" \
    "and both demos, removed"
