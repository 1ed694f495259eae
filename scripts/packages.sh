#!/usr/bin/env bash
# Sourced by the scripts that install what they need (Debian). Each calls
# install_missing_packages with its own list below; the test command installs the later
# stages' lists while the build runs.

build_packages=(cmake ninja-build g++ qt6-base-dev libgtest-dev libcli11-dev nettle-dev
    fonts-liberation2 time bc dpkg-dev file help2man)
package_test_packages=(lintian)
alert_rules_test_packages=(prometheus)
log_collector_test_packages=(rsyslog rsyslog-relp logrotate iproute2)
prometheus_test_packages=(prometheus prometheus-node-exporter curl jq)
fuzz_packages=(clang-14 libclang-rt-14-dev)
windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest libcli11-dev nsis
    imagemagick)
windows_test_packages=(wine wine64 xvfb x11-utils)
usb_vm_packages=(qemu-system-x86 busybox-static cpio jq)

# Prints those of the named packages that are not installed yet, one a line.
missing_packages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
    done
}

# Installs those of the named packages that are not installed yet. As root it runs
# apt-get; as another user it prints the apt-get line to run and stops the script.
install_missing_packages() {
    local missing lock
    mapfile -t missing < <(missing_packages "$@")
    ((${#missing[@]})) || return 0
    if [[ $(id -u) -ne 0 ]]; then
        echo "Missing packages. Install them as root, then run this again:" >&2
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    # One install at a time: the test command installs beside its build, and apt's lists
    # take no second writer. Under the lock, what is still missing is installed; the
    # package lists are fetched only when the install cannot do without them.
    exec {lock}>/var/lock/velkar-packages.lock
    flock "$lock"
    mapfile -t missing < <(missing_packages "$@")
    if ((${#missing[@]})); then
        local apt=(apt-get -o DPkg::Lock::Timeout=1800 -y -qq --no-install-recommends)
        "${apt[@]}" install "${missing[@]}" >/dev/null 2>&1 ||
            { "${apt[@]}" update && "${apt[@]}" install "${missing[@]}" >/dev/null; }
    fi
    exec {lock}>&-
}
