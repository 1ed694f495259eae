#!/usr/bin/env bash
# Runs the loader against the real Linux USB stack: a small virtual machine whose kernel
# makes a USB serial gadget on the dummy_hcd virtual bus, with cdc_acm on the host side
# of that bus. The guest shares this machine's root file system read-only, so it runs the
# programs just built in build/ with this machine's own libraries, and writes its
# results into a second, writable share. Exits with the status of the checks in the
# guest (tests/usb/checks.sh).
#
# Needs root (to install packages) and a build (scripts/setup.sh). No KVM is needed.
# Usage: scripts/usb-vm.sh [--soak TRANSFERS] [--station-only] [--build-only | --no-build]
#                          [BUILD_DIR]
#   --soak: transfers in the soak, in which gadgets are rebooted after each transfer and
#           unplugged and plugged in again at random moments (default 50).
#   --station-only: only the station checks and the soak (tests/usb/station.sh), not the
#           single-controller checks.
#   --build-only: only build the programs the guest runs, and stop.
#   --no-build: the programs are built already: run them without building (so that the
#           test command can run this beside other stages that build in BUILD_DIR).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh
root_dir=$(pwd)
soak_transfers=50
checks_part=all
build=yes
while [[ ${1:-} == --* ]]; do
    case $1 in
    --soak)
        [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "usb-vm: --soak needs a number of transfers" >&2; exit 2; }
        soak_transfers=$2
        shift 2
        ;;
    --station-only)
        checks_part=station
        shift
        ;;
    --build-only | --no-build)
        [[ $1 == --build-only ]] && build=only || build=no
        shift
        ;;
    *)
        echo "usb-vm: unknown option $1 (usage: usb-vm.sh [--soak TRANSFERS] [--station-only]" \
            "[--build-only | --no-build] [BUILD_DIR])" >&2
        exit 2
        ;;
    esac
done
build_dir=$(realpath "${1:-${BUILD_DIR:-build}}")
vm_dir=$build_dir/usb-vm
results=$vm_dir/results
boot_timeout=${USB_VM_TIMEOUT:-$((900 + soak_transfers * 10))}

fail() {
    echo "usb-vm: $*" >&2
    exit 1
}

[[ -f $build_dir/build.ninja ]] || fail "no build in $build_dir: run bash scripts/setup.sh first"
guest_programs=(qvx-flash usb-window-scan usb-window-watch simulated-controller usb-transfer-benchmark)
if [[ $build != no ]]; then
    cmake --build "$build_dir" --target "${guest_programs[@]}" >/dev/null ||
        fail "the programs for the guest did not build: cmake --build $build_dir --target ${guest_programs[*]}"
fi
[[ $build != only ]] || exit 0
install_missing_packages "${usb_vm_packages[@]}"
[[ $(id -u) -eq 0 ]] || fail "run as root: the guest needs this machine's root file system"

# The kernel: the image that linux-image-amd64 stands for, unpacked, not installed
# (installing it would pull initramfs-tools and udev into this machine).
mkdir -p "$vm_dir"
kernel_image() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}
kernel_package=$(kernel_image)
[[ -n $kernel_package ]] || { apt-get update -qq && kernel_package=$(kernel_image); }
[[ -n $kernel_package ]] || fail "the package lists know no linux-image-amd64"
kernel_root=$vm_dir/$kernel_package
if [[ ! -d $kernel_root/boot ]]; then
    echo "usb-vm: fetching $kernel_package"
    rm -rf "$vm_dir/download" && mkdir -p "$vm_dir/download"
    (cd "$vm_dir/download" && apt-get download -qq "$kernel_package" 2>/dev/null) ||
        (apt-get update -qq && cd "$vm_dir/download" && apt-get download -qq "$kernel_package") ||
        fail "could not download $kernel_package from the Debian archive"
    rm -rf "$kernel_root.partial"
    dpkg-deb -x "$vm_dir"/download/*.deb "$kernel_root.partial"
    rm -rf "$vm_dir/download"
    mv "$kernel_root.partial" "$kernel_root"
fi
release=$(ls "$kernel_root/lib/modules")
vmlinuz=$kernel_root/boot/vmlinuz-$release

# The initramfs: busybox, the guest's init, and the modules it loads with what they need.
initramfs_dir=$vm_dir/initramfs
rm -rf "$initramfs_dir"
mkdir -p "$initramfs_dir"/{bin,dev,proc,sys,mnt/root,mnt/results,lib/modules/"$release"}
cp /bin/busybox "$initramfs_dir/bin/busybox"
ln -s busybox "$initramfs_dir/bin/sh"
cp tests/usb/init "$initramfs_dir/init"
chmod +x "$initramfs_dir/init"
modules_root=$kernel_root/lib/modules/$release
[[ -f $modules_root/modules.dep ]] || busybox depmod -b "$kernel_root" "$release"
wanted=(virtio_pci 9pnet_virtio 9p configfs dummy_hcd libcomposite u_serial usb_f_acm cdc-acm)
load_order=()
add_module() { # adds a module after everything it needs, once
    local name=$1 line path deps dep
    line=$(grep -E "(^|/)${name//[-_]/[-_]}\.ko:" "$modules_root/modules.dep") ||
        fail "the kernel $release has no module $name"
    path=${line%%:*}
    for done_path in "${load_order[@]}"; do [[ $done_path == "$path" ]] && return 0; done
    deps=${line#*:}
    for dep in $deps; do
        dep=${dep##*/}
        add_module "${dep%.ko}"
    done
    load_order+=("$path")
}
for name in "${wanted[@]}"; do add_module "$name"; done
: >"$initramfs_dir/modules"
for path in "${load_order[@]}"; do
    mkdir -p "$initramfs_dir/lib/modules/$release/$(dirname "$path")"
    cp "$modules_root/$path" "$initramfs_dir/lib/modules/$release/$path"
    options=""
    # A full-speed bus, with the 64-byte packets of a small controller.
    [[ $path == */dummy_hcd.ko ]] && options=" is_high_speed=0 num=4"
    echo "/lib/modules/$release/$path$options" >>"$initramfs_dir/modules"
done
# What the guest runs once it has entered this machine's root.
cat >"$initramfs_dir/run.conf" <<EOF
ROOT_DIR=$root_dir
BUILD_DIR=$build_dir
RESULTS=$results
SOAK_TRANSFERS=$soak_transfers
CHECKS_PART=$checks_part
EOF
(cd "$initramfs_dir" && find . | cpio -o -H newc --quiet | gzip -1) >"$vm_dir/initramfs.gz"

rm -rf "$results"
mkdir -p "$results"
console=$vm_dir/console.log
echo "usb-vm: booting $release (${#load_order[@]} modules) under QEMU without KVM"
started=$(date +%s)
set +e
timeout --kill-after=10 "$boot_timeout" qemu-system-x86_64 \
    -accel tcg,tb-size=64 -m 512 -smp 1 -nodefaults -no-reboot -display none \
    -serial "file:$console" \
    -kernel "$vmlinuz" -initrd "$vm_dir/initramfs.gz" \
    -append "console=ttyS0 panic=-1 quiet loglevel=3" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -virtfs local,path="$results",mount_tag=results,security_model=none \
    </dev/null >"$vm_dir/qemu.log" 2>&1
qemu_status=$?
set -e
grep -v '^\[ *[0-9.]*\] reboot: ' "$console" 2>/dev/null || true
echo "usb-vm: QEMU ran $(($(date +%s) - started)) s"
booted=false
grep -q '^usb-vm-guest: booted' "$console" 2>/dev/null && booted=true
if ((qemu_status == 124 || qemu_status == 137)); then
    $booted || fail "the guest did not boot within ${boot_timeout} s (its console: $console)"
    fail "the checks in the guest did not finish within ${boot_timeout} s (console above)"
fi
if ((qemu_status != 0)); then
    cat "$vm_dir/qemu.log" >&2
    fail "QEMU failed (status $qemu_status)"
fi
$booted || fail "the guest did not boot (console above, in $console)"
status=$(sed -n 's/^usb-vm-guest: exit status \([0-9]*\).*/\1/p' "$console" | tail -n 1)
if [[ -z $status ]]; then
    fail "the guest stopped without an exit status (console above, in $console)"
fi
exit "$status"
