#!/bin/bash
# Checks of the loader against the real Linux USB stack, run as root inside the virtual
# machine of scripts/usb-vm.sh: a USB serial gadget ("QVX Controller", an ACM function)
# on the dummy_hcd bus; cdc_acm gives the loader /dev/ttyACM0, and the controller's side
# of the same link is /dev/ttyGS0. Prints one PASS or FAIL line per check and exits 1
# when any check failed.
# Usage: checks.sh BUILD_DIR RESULTS_DIR
set -u
build=$1
results=$2
exec > >(tee "$results/checks.log") 2>&1
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin
export XDG_RUNTIME_DIR=/run/user/0
mkdir -p -m 0700 $XDG_RUNTIME_DIR

failures=0
# Each line carries the guest's clock, in seconds since it booted.
clock() { cut -d' ' -f1 /proc/uptime; }
pass() { echo "[$(clock)] PASS: $*"; }
fail() {
    echo "[$(clock)] FAIL: $*"
    failures=$((failures + 1))
}

gadget=/sys/kernel/config/usb_gadget/qvx
failure_text='Could not locate a Velkar controller.\nPlease connect one and try again.'

# Waits up to $2 tenths of a second for the test $1 to hold.
wait_for() {
    local tries=$2
    until eval "$1"; do
        ((tries-- > 0)) || return 1
        sleep 0.1
    done
}

make_gadget() {
    mkdir -p $gadget/strings/0x409 $gadget/configs/c.1/strings/0x409 $gadget/functions/acm.usb0
    echo 0x1d6b >$gadget/idVendor # Linux Foundation
    echo 0x0104 >$gadget/idProduct # multifunction composite gadget
    echo Velkar >$gadget/strings/0x409/manufacturer
    echo "QVX Controller" >$gadget/strings/0x409/product
    echo 0001 >$gadget/strings/0x409/serialnumber
    echo ACM >$gadget/configs/c.1/strings/0x409/configuration
    ln -s $gadget/functions/acm.usb0 $gadget/configs/c.1/
}

plug() {
    echo dummy_udc.0 >$gadget/UDC
    wait_for '[[ -c /dev/ttyACM0 && -c /dev/ttyGS0 ]]' 100
}

unplug() {
    echo "" >$gadget/UDC
    wait_for '[[ ! -e /dev/ttyACM0 ]]' 100
}

# The ids of the running processes called $1.
processes_named() {
    local dir name
    for dir in /proc/[0-9]*; do
        read -r name 2>/dev/null <"$dir/comm" && [[ $name == "$1" ]] && echo -n "${dir#/proc/} "
    done
    return 0
}

# A line file of $2 records (each under 100 characters), every record different.
make_line_file() {
    awk -v n="$2" 'BEGIN {
        for (i = 0; i < n; i++) {
            line = sprintf(":10%04X00", i % 65536)
            for (k = 0; k < 16; k++) line = line sprintf("%02X", (i * 7 + k * 13) % 256)
            print line sprintf("%02X", i % 251)
        }
        print ";PIC18F4550"
    }' >"$1"
}

# --- the bus -------------------------------------------------------------------------

make_gadget
if plug; then
    pass "gadget plugged: /dev/ttyACM0 on the host side, /dev/ttyGS0 on the gadget side"
else
    fail "gadget plugged: /dev/ttyACM0 or /dev/ttyGS0 did not appear"
    echo "--- /sys/bus/usb/devices:"
    ls /sys/bus/usb/devices
    exit 1
fi
echo "speed: $(cat /sys/bus/usb/devices/1-1/speed) Mbit/s," \
    "product: $(cat /sys/bus/usb/devices/1-1/product)"

# --- discovery -----------------------------------------------------------------------

list_output=$("$build/qvx-flash" list 2>&1)
list_status=$?
if [[ $list_status -eq 0 && $list_output == *"Port: ttyACM0"* && $list_output == *"Controller: found"* ]]; then
    pass "qvx-flash list finds the controller on ttyACM0"
else
    fail "qvx-flash list (status $list_status): $list_output"
fi

# The window: opened with the controller plugged, then "Scan for Controller" unplugged
# and plugged in again, in the same window.
window_check() {
    local expected_port=$1 expected_button=$2 what=$3 port button
    read -r -t 60 port <&"${window[0]}" || port="(no answer)"
    read -r -t 60 button <&"${window[0]}" || button="(no answer)"
    if [[ $port == "Port text: $expected_port" && $button == "Scan for Controller: $expected_button" ]]; then
        pass "window, $what: \"$expected_port\", Scan for Controller $expected_button"
    else
        fail "window, $what: got \"$port\" / \"$button\""
    fi
}
coproc window { "$build/usb-window-scan" 2>"$results/window.log"; }
window_check ttyACM0 hidden "opened with the controller plugged"
unplug
echo scan >&"${window[1]}"
window_check "$failure_text" shown "scan with the gadget unbound"
unplug_list=$("$build/qvx-flash" list 2>&1)
if [[ $unplug_list == *"Controller: not found"* ]]; then
    pass "qvx-flash list with the gadget unbound: not found"
else
    fail "qvx-flash list with the gadget unbound: $unplug_list"
fi
plug
echo scan >&"${window[1]}"
window_check ttyACM0 hidden "scan after plugging in again"
exec {window[1]}>&-
wait "$window_PID"

# --- a user without access to the port -----------------------------------------------

make_line_file /tmp/small.hex 20
chmod 0644 /tmp/small.hex
denied=$(cd /tmp && setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$build/qvx-flash" send --port ttyACM0 /tmp/small.hex 2>&1)
denied_status=$?
echo "$denied" | sed 's/^/    | /'
if [[ $denied_status -eq 1 && $denied == *"Could not open port"* && $denied == *"Error: 13"* ]]; then
    pass "a user without access to ttyACM0 is told the port cannot be opened (EACCES)"
else
    fail "a user without access to ttyACM0 (status $denied_status)"
fi

# --- sending through the real driver ------------------------------------------------

# The controller's side must be open before the loader writes: bytes that arrive while
# nobody holds ttyGS0 open are dropped by the gadget.
start_far_side() {
    { stty raw -echo && exec cat >"$1"; } </dev/ttyGS0 &
    far_side=$!
    sleep 0.5
}
stop_far_side() {
    kill "$far_side" 2>/dev/null
    wait "$far_side" 2>/dev/null
}

# Sends $1 with qvx-flash to ttyACM0 and compares what the controller's side read with
# $2, the bytes that must arrive.
send_exact() {
    local file=$1 wire=$2 what=$3 output status
    start_far_side /tmp/received
    output=$("$build/qvx-flash" send --port ttyACM0 "$file" 2>&1)
    status=$?
    wait_for "[[ \$(stat -c %s /tmp/received) -ge \$(stat -c %s $wire) ]]" 100
    stop_far_side
    if [[ $status -eq 0 ]] && cmp -s /tmp/received "$wire"; then
        pass "$what: $(wc -l <"$wire") records arrived byte-exactly"
    else
        fail "$what: status $status, $(stat -c %s /tmp/received) of $(stat -c %s "$wire") bytes;" \
            "$(echo "$output" | tail -n 2 | tr '\n' ' ')"
    fi
}

make_line_file /tmp/firmware.hex 5000
head -n 5000 /tmp/firmware.hex >/tmp/firmware.wire # the processor record comes last
send_exact /tmp/firmware.hex /tmp/firmware.wire "line file of more than 4096 records"
send_exact /tmp/firmware.bin /tmp/firmware.wire "its block copy"

# --- unplugged in the middle of a transfer -------------------------------------------

make_line_file /tmp/long.hex 20000
start_far_side /tmp/received
"$build/qvx-flash" send --port ttyACM0 /tmp/long.hex >/tmp/unplug.out 2>&1 &
sender=$!
wait_for '[[ $(stat -c %s /tmp/received) -ge 20000 ]]' 300
unplug
unplugged_at=$(clock)
if wait_for "! kill -0 $sender 2>/dev/null" 300; then
    wait "$sender"
    status=$?
    ended="after $(echo "$(clock) - $unplugged_at" | bc) s"
else
    status=hung
    kill -9 "$sender"
fi
stop_far_side
sed 's/^/    | /' /tmp/unplug.out | grep -v 'Line #' | tail -n 4
if [[ $status == 1 ]] && grep -q "Programming Failed" /tmp/unplug.out; then
    pass "unplugged mid-transfer: qvx-flash reports a failure and exits $ended"
else
    fail "unplugged mid-transfer: exit status $status"
fi
if left=$(processes_named qvx-flash) && [[ -n $left ]]; then
    fail "unplugged mid-transfer: qvx-flash still running ($left)"
else
    pass "unplugged mid-transfer: no qvx-flash process left"
fi
plug
again=$("$build/qvx-flash" list 2>&1)
if [[ $again == *"Port: ttyACM0"* ]]; then
    make_line_file /tmp/after.hex 300
    head -n 300 /tmp/after.hex >/tmp/after.wire
    send_exact /tmp/after.hex /tmp/after.wire "plugged in again, scanned and sent"
else
    fail "plugged in again: qvx-flash list says $again"
fi

echo "usb-vm checks: $failures failed"
exit $((failures > 0))
