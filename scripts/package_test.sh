#!/usr/bin/env bash
# Builds the Debian packages from the build folder and checks them: lintian with no error
# and no warning, a qvx-flash that depends on no graphical library, and (as root) an
# install of both, qvx-flash --version, the installed demo started offscreen, and the
# removal of both.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build_dir=$(realpath "${BUILD_DIR:-build}")
is_root=0
[[ $(id -u) -eq 0 ]] && is_root=1

if ! command -v lintian >/dev/null; then
    if ((!is_root)); then
        echo "lintian is missing. As root: apt-get install -y lintian" >&2
        exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian \
        >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends lintian >/dev/null; }
fi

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

# The installed demo runs offscreen until stopped, working on a copy of its installed
# samples; it is given three seconds.
status=0
TMPDIR=$demo_tmp QT_QPA_PLATFORM=offscreen timeout 3 qvx-bootloader-demo >"$demo_tmp/demo.log" 2>&1 &
demo=$!
for _ in $(seq 50); do
    compgen -G "$demo_tmp/qvx-bootloader-demo-*/samples/demo.hex" >/dev/null && break
    sleep 0.05
done
compgen -G "$demo_tmp/qvx-bootloader-demo-*/samples/demo.hex" >/dev/null ||
    { echo "package test: the installed demo did not find its samples" >&2; status=1; }
wait "$demo" || demo_status=$?
if [[ ${demo_status:-0} -ne 124 ]]; then
    echo "package test: the installed demo ended early (status ${demo_status:-0}):" >&2
    cat "$demo_tmp/demo.log" >&2
    status=1
fi
((status == 0)) || exit 1

cleanup
trap - EXIT
if dpkg-query -W -f='${Status}\n' qvx-flash qvx-bootloader 2>/dev/null | grep -q "install ok installed"; then
    echo "package test: the packages were not removed" >&2
    exit 1
fi
echo "package test: built, lintian-clean, installed, ran qvx-flash and the demo, removed"
