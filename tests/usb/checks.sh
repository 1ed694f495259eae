#!/bin/bash
# Checks of the loader against the real Linux USB stack, run as root inside the virtual
# machine of scripts/usb-vm.sh: four USB serial gadgets ("QVX Controller", an ACM
# function each, each with its own serial number), each on a dummy_hcd bus of its own.
# The single-controller checks bind the first alone: cdc_acm gives the loader
# /dev/ttyACM0, and the controller's side of the same link is /dev/ttyGS0. Prints one PASS
# or FAIL line per check and exits 1 when any check failed.
# Usage: checks.sh BUILD_DIR RESULTS_DIR [SOAK_TRANSFERS [PART]]
#   PART: "all" (the default), or "station" for the station checks alone (station.sh),
#         without the single-controller checks (single.sh).
set -u
build=$1
results=$2
soak_transfers=${3:-50}
part=${4:-all}
gadgets=4
exec > >(tee "$results/checks.log") 2>&1
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin
export XDG_RUNTIME_DIR=/run/user/0
mkdir -p -m 0700 $XDG_RUNTIME_DIR
# Scratch files live in the guest's own memory; /tmp may be this machine's, read-only.
scratch=/run/usb-checks
mkdir -p -m 1777 $scratch
export TMPDIR=$scratch

failures=0
# Each line carries the guest's clock, in seconds since it booted.
clock() { cut -d' ' -f1 /proc/uptime; }
pass() { echo "[$(clock)] PASS: $*"; }
fail() {
    echo "[$(clock)] FAIL: $*"
    failures=$((failures + 1))
}

gadget_dir() { echo /sys/kernel/config/usb_gadget/qvx$1; }
serial_of() { printf 'VK%04d' $(($1 + 1)); }
gadget=$(gadget_dir 0)
failure_text='Could not locate a Velkar controller.\nPlease connect one and try again.'

# Waits up to $2 tenths of a second for the test $1 to hold.
wait_for() {
    local tries=$2
    until eval "$1"; do
        ((tries-- > 0)) || return 1
        sleep 0.1
    done
}

# Gadget $1: "QVX Controller" with serial number $(serial_of $1), an ACM function whose
# gadget side is a ttyGS port, on virtual bus dummy_udc.$1 once plugged.
make_gadget() {
    local dir
    dir=$(gadget_dir "$1")
    mkdir -p $dir/strings/0x409 $dir/configs/c.1/strings/0x409 $dir/functions/acm.usb0
    echo 0x1d6b >$dir/idVendor # Linux Foundation
    echo 0x0104 >$dir/idProduct # multifunction composite gadget
    echo Velkar >$dir/strings/0x409/manufacturer
    echo "QVX Controller" >$dir/strings/0x409/product
    serial_of "$1" >$dir/strings/0x409/serialnumber
    echo ACM >$dir/configs/c.1/strings/0x409/configuration
    ln -s $dir/functions/acm.usb0 $dir/configs/c.1/
}

# The gadget side of gadget $1.
gs_of() { echo "/dev/ttyGS$(cat "$(gadget_dir "$1")/functions/acm.usb0/port_num")"; }
# The host's USB device for gadget $1, on port 1 of its own virtual bus.
# Read without starting a process, as is acm_of, so that the soak's loop stays light on
# the guest's one slow processor.
usb_device_of() {
    local busnum
    read -r busnum </sys/devices/platform/dummy_hcd.$1/usb*/busnum
    echo "/sys/bus/usb/devices/$busnum-1"
}
# The port that cdc_acm gave gadget $1, found under its USB device (gadgets may share a
# serial number); fails while unbound.
acm_of() {
    local tty
    for tty in "$(usb_device_of "$1")"/*:*/tty/ttyACM*; do
        if [[ -e $tty ]]; then
            echo "${tty##*/}"
            return 0
        fi
    done
    return 1
}

# Plugs gadget $1 (default 0) and waits until both sides of its link are there.
plug() {
    local n=${1:-0}
    echo dummy_udc.$n >"$(gadget_dir $n)/UDC"
    wait_for "acm_of $n >/dev/null && [[ -c \$(gs_of $n) ]]" 100
}

# Unplugged: the tty goes first, the USB device's entry a little later.
unplugged() { wait_for "! acm_of $1 >/dev/null && [[ ! -e \$(usb_device_of $1) ]]" 100; }
unplug() {
    local n=${1:-0}
    echo "" >"$(gadget_dir $n)/UDC"
    unplugged $n
}

# The ids of the running processes called $1.
processes_named() {
    local dir name
    for dir in /proc/[0-9]*; do
        read -r name 2>/dev/null <"$dir/comm" && [[ $name == "$1" ]] && echo -n "${dir#/proc/} "
    done
    return 0
}

. "$(dirname "${BASH_SOURCE[0]}")/../support/intel_hex.sh"

# A line file of $2 records to send (each under 100 characters), every record different:
# Intel HEX data records and, last of them, the end-of-file record; then the processor
# record, which is not sent.
make_line_file() {
    { intel_hex_data $(($2 - 1)); echo ':00000001FF'; echo ';PIC18F4550'; } >"$1"
}


# The far sides: the simulated controller behind each gadget.

# The far side of gadget $1 is the simulated controller on its ttyGS port, driven
# through a pipe with one request a line (see tools/simulated_controller_main.cpp). It
# must hold the port open before the loader writes: bytes that arrive while nobody holds
# the port open are dropped by the gadget. It opens the port again whenever an unbind
# hangs it up, and keeps what each bind received apart.
far_in=()
far_out=()
far_pid=()
start_far_side_of() {
    local n=$1 ready
    rm -f $scratch/far$n.in $scratch/far$n.out
    mkfifo $scratch/far$n.in $scratch/far$n.out
    # The other far sides' request pipes are closed in this one: a far side stops when
    # its pipe's last writer is gone, and an inherited copy would keep it open.
    (
        for fd in "${far_in[@]}" "${far_out[@]}"; do exec {fd}>&-; done
        exec "$build/simulated-controller" "$(gs_of $n)" <$scratch/far$n.in \
            >$scratch/far$n.out 2>>"$results/far-side.log"
    ) &
    far_pid[n]=$!
    exec {far_in[n]}>$scratch/far$n.in {far_out[n]}<$scratch/far$n.out
    read -r -t 30 ready <&"${far_out[n]}"
    [[ $ready == ready ]] || echo "    the simulated controller on $(gs_of $n) did not start: $ready"
}
# Sends a request to far side $1 and prints its answer.
ask_far_side_of() {
    local n=$1 answer
    shift
    echo "$*" >&"${far_in[n]}"
    read -r -t 30 answer <&"${far_out[n]}"
    echo "$answer"
}
stop_far_side_of() {
    local n=$1
    exec {far_in[n]}>&- {far_out[n]}<&-
    if ! wait_for "! kill -0 ${far_pid[n]} 2>/dev/null" 100; then
        fail "the simulated controller on $(gs_of $n) did not stop within 10 s: killed"
        kill -9 "${far_pid[n]}"
    fi
    wait "${far_pid[n]}"
}
# The first gadget's far side, which the single-controller checks use.
start_far_side() { start_far_side_of 0; }
far_side_asked() { ask_far_side_of 0 "$@"; }
stop_far_side() { stop_far_side_of 0; }
# Bytes the controller has taken from the line.
far_side_taken() {
    local answer
    answer=$(ask_far_side_of 0 taken)
    echo "${answer#taken }"
}
# Waits up to $2 tenths of a second until the controller has taken $1 bytes.
wait_for_taken() {
    local tries=$2
    until (($(far_side_taken) >= $1)); do
        ((tries-- > 0)) || return 1
        sleep 0.1
    done
}

# The uptime in seconds, read without starting a process, so that timing loops stay light
# on the guest's one slow processor.
uptime_now() {
    local up rest
    read -r up rest </proc/uptime
    echo "$up"
}
seconds_between() { echo "$2 - $1" | bc; }
# The time in whole milliseconds since the epoch, in $now: the clock of the station's log
# and of the window's lines, floored as they floor it, so that times compare exactly.
# Read without starting a process, so that the soak's loop stays light on the guest's
# one slow processor.
now_ms() {
    local microseconds=${EPOCHREALTIME/[.,]/}
    now=$((microseconds / 1000))
}

# A transfer whose gadget is unbound must be reported as a failure. Within this many
# seconds of the unbind (the stall time-out) is the goal, a figure that this emulated
# machine's pace at the moment decides; one that has not ended this many seconds after
# the unbind has hung.
unplug_goal=5
unplug_hang_limit=60

# --- the bus -------------------------------------------------------------------------

for ((n = 0; n < gadgets; n++)); do make_gadget $n; done
if plug && [[ $(acm_of 0) == ttyACM0 && $(gs_of 0) == /dev/ttyGS0 ]]; then
    pass "gadget plugged: /dev/ttyACM0 on the host side, /dev/ttyGS0 on the gadget side"
else
    fail "gadget plugged: /dev/ttyACM0 or /dev/ttyGS0 did not appear"
    echo "--- /sys/bus/usb/devices:"
    ls /sys/bus/usb/devices
    exit 1
fi
echo "speed: $(cat "$(usb_device_of 0)/speed") Mbit/s," \
    "product: $(cat "$(usb_device_of 0)/product"), serial number: $(cat "$(usb_device_of 0)/serial")"

if [[ $part == all ]]; then
    . "$(dirname "${BASH_SOURCE[0]}")/single.sh"
else
    unplug 0
    echo "[$(clock)] SKIP: only the station checks were asked for; the single-controller checks did not run"
fi

. "$(dirname "${BASH_SOURCE[0]}")/station.sh"

dmesg >"$results/dmesg.log" # the kernel's side of any failure above
echo "usb-vm checks: $failures failed"
exit $((failures > 0))
