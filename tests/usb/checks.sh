#!/bin/bash
# Checks of the loader against the real Linux USB stack, run as root inside the virtual
# machine of scripts/usb-vm.sh: four USB serial gadgets ("QVX Controller", an ACM
# function each, each with its own serial number), each on a dummy_hcd bus of its own.
# The single-controller checks bind the first alone: cdc_acm gives the loader
# /dev/ttyACM0, and the controller's side of the same link is /dev/ttyGS0. Prints one PASS
# or FAIL line per check and exits 1 when any check failed.
# Usage: checks.sh BUILD_DIR RESULTS_DIR [SOAK_TRANSFERS]
set -u
build=$1
results=$2
soak_transfers=${3:-50}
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
usb_device_of() { echo "/sys/bus/usb/devices/$(cat /sys/devices/platform/dummy_hcd.$1/usb*/busnum)-1"; }
# The port that cdc_acm gave gadget $1, found by its serial number; fails while unbound.
acm_of() {
    local tty
    for tty in /sys/class/tty/ttyACM*; do
        if [[ $(cat "$tty/device/../serial" 2>/dev/null) == "$(serial_of "$1")" ]]; then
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

make_line_file $scratch/small.hex 20
chmod 0644 $scratch/small.hex
denied=$(cd $scratch && setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$build/qvx-flash" send --port ttyACM0 $scratch/small.hex 2>&1)
denied_status=$?
echo "$denied" | sed 's/^/    | /'
if [[ $denied_status -eq 1 && $denied == *"Could not open port"* && $denied == *"Error: 13"* &&
      $denied == *"No permission for /dev/ttyACM0"* && $denied == *"udev rule"* ]]; then
    pass "a user without access to ttyACM0 is told so, and what gives access (EACCES)"
else
    fail "a user without access to ttyACM0 (status $denied_status)"
fi

# --- sending through the real driver ------------------------------------------------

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

# Sends $1 with qvx-flash to ttyACM0 and compares what the controller read with $2, the
# bytes that must arrive.
send_exact() {
    local file=$1 wire=$2 what=$3 output status
    start_far_side
    # A far side that closed the gadget's port just before drops the carrier, and the
    # host hangs up a port that it has open when it hears of that: let it hear first.
    sleep 0.5
    output=$("$build/qvx-flash" send --port ttyACM0 "$file" 2>&1)
    status=$?
    wait_for_taken "$(stat -c %s "$wire")" 100
    far_side_asked save $scratch/received >/dev/null
    stop_far_side
    if [[ $status -eq 0 ]] && cmp -s $scratch/received "$wire"; then
        pass "$what: $(wc -l <"$wire") records arrived byte-exactly"
    else
        fail "$what: status $status, $(stat -c %s $scratch/received) of $(stat -c %s "$wire") bytes;" \
            "$(echo "$output" | tail -n 2 | tr '\n' ' ')"
    fi
}

make_line_file $scratch/firmware.hex 5000
head -n 5000 $scratch/firmware.hex >$scratch/firmware.wire # the processor record comes last
send_exact $scratch/firmware.hex $scratch/firmware.wire "line file of more than 4096 records"
send_exact $scratch/firmware.bin $scratch/firmware.wire "its block copy"

# --- XON/XOFF from the controller ----------------------------------------------------

# Starts sending $1 in the background once the far side is up; the controller holds
# the loader with XOFF once it has taken 10,000 bytes.
send_and_hold() {
    start_far_side
    "$build/qvx-flash" send --port ttyACM0 "$1" >$scratch/send.out 2>&1 &
    sender=$!
    wait_for_taken 10000 300
    far_side_asked hold >/dev/null
    since=$(clock)
}
# Waits up to $1 seconds for the sender to end; sets status (or "hung"), and ended to
# the seconds from $since.
wait_for_sender() {
    if wait_for "! kill -0 $sender 2>/dev/null" $(($1 * 10)); then
        wait "$sender"
        status=$?
        ended=$(echo "$(clock) - $since" | bc)
    else
        status=hung
        kill -9 "$sender"
        wait "$sender"
    fi
}

make_line_file $scratch/flow.hex 3000
head -n 3000 $scratch/flow.hex >$scratch/flow.wire
send_and_hold $scratch/flow.hex
# What the drivers hold still drains; then the flow must stand still.
taken_held=$(far_side_taken)
for _ in 1 2 3 4 5 6 7 8 9 10; do
    sleep 0.2
    previous=$taken_held
    taken_held=$(far_side_taken)
    [[ $taken_held == "$previous" ]] && break
done
sleep 0.5
taken_later=$(far_side_taken)
far_side_asked release >/dev/null
held_for=$(echo "$(clock) - $since" | bc)
wait_for_sender 60
wait_for_taken "$(stat -c %s $scratch/flow.wire)" 100
far_side_asked save $scratch/received >/dev/null
stop_far_side
cp $scratch/send.out $scratch/flow.out
if [[ $status == 0 && $taken_held == "$taken_later" ]] && cmp -s $scratch/received $scratch/flow.wire; then
    pass "XOFF held $held_for s and released: the flow stood at $taken_held bytes, then all" \
        "$(stat -c %s $scratch/flow.wire) bytes arrived exactly"
else
    fail "XOFF held $held_for s and released: status $status; taken $taken_held then" \
        "$taken_later; $(stat -c %s $scratch/received) of $(stat -c %s $scratch/flow.wire) bytes;" \
        "$(grep -v 'Line #' $scratch/flow.out | tail -n 3 | tr '\n' ' ')"
fi

send_and_hold $scratch/flow.hex
wait_for_sender 30
far_side_asked release >/dev/null
stop_far_side
grep -v 'Line #' $scratch/send.out | sed 's/^/    | /' | tail -n 3
if [[ $status == 1 ]] && grep -q "Timeout while sending" $scratch/send.out &&
    grep -q "Programming Failed" $scratch/send.out; then
    pass "XOFF held past the stall time-out: reported as a failure, exit after $ended s"
else
    fail "XOFF held past the stall time-out: exit status $status"
fi

# --- unplugged in the middle of a transfer -------------------------------------------

# The uptime in seconds, read without starting a process, so that timing loops stay light
# on the guest's one slow processor.
uptime_now() {
    local up rest
    read -r up rest </proc/uptime
    echo "$up"
}
seconds_between() { echo "$2 - $1" | bc; }

# Unbinds the gadget at a random moment of a long transfer, $unplug_rounds times over,
# with one far side through all the binds. Each unplug must be reported as a failure
# within $unplug_bound s of the unbind (the stall time-out), each bind must have received
# nothing but the beginning of the records, and the count must not be behind what arrived
# by more than the one record on its way. It may be ahead: cdc_acm completes the writes
# of a gadget that has gone as if carried until it notices the disconnect, so the records
# written meanwhile are counted and lost. The figures: the time until the port was gone
# (the kernel's share), until qvx-flash ended, and how far the count ran ahead.
unplug_bound=5
unplug_rounds=${unplug_rounds:-10}
make_line_file $scratch/long.hex 20000
head -n 20000 $scratch/long.hex >$scratch/long.wire
start_far_side
unplug_failures=()
reports=()
for ((round = 1; round <= unplug_rounds; round++)); do
    rm -f $scratch/sender.end
    { "$build/qvx-flash" send --port ttyACM0 $scratch/long.hex >$scratch/unplug.out 2>&1
      echo "$? $(uptime_now)" >$scratch/sender.ended && mv $scratch/sender.ended $scratch/sender.end; } &
    sender=$!
    wait_for_taken $(($(far_side_taken) + 2000 + RANDOM % 40000)) 300
    echo "" >"$gadget/UDC"
    since=$(uptime_now)
    hung_up=""
    for ((tick = 0; tick < unplug_bound * 40; tick++)); do
        [[ -e $scratch/sender.end ]] && break
        [[ -z $hung_up && ! -e /dev/ttyACM0 ]] && hung_up=$(uptime_now)
        sleep 0.025
    done
    [[ -z $hung_up ]] && hung_up=$(uptime_now)
    if [[ -e $scratch/sender.end ]]; then
        read -r status ended_at <$scratch/sender.end
        ended=$(seconds_between "$since" "$ended_at")
    else
        status=hung
        ended=">$unplug_bound"
        kill -9 "$sender" 2>/dev/null
    fi
    wait "$sender" 2>/dev/null
    counted=$(sed -n 's/.*Line #: \([0-9]*\) of.*/\1/p' $scratch/unplug.out | tail -n 1)
    report="round $round: port gone after $(seconds_between "$since" "$hung_up") s, qvx-flash"
    report+=" ended after $ended s (status $status), ${counted:-0} records counted"
    reports+=("$report")
    if [[ $status != 1 ]] || ! grep -q "Programming Failed" $scratch/unplug.out; then
        unplug_failures+=("$report: $(grep -v 'Line #' $scratch/unplug.out | tail -n 2 | tr '\n' ' ')")
    fi
    counts[round]=${counted:-0}
    unplugged 0
    plug
    wait_for "[[ \$(far_side_asked binds) == 'binds $((round + 1))' ]]" 100 ||
        unplug_failures+=("round $round: the far side did not open ttyGS0 again")
done
far_side_asked save-binds $scratch/bind >/dev/null
stop_far_side
# What each bind received, against the records, and against what qvx-flash counted.
over_counted=0
for ((round = 1; round <= unplug_rounds; round++)); do
    size=$(stat -c %s $scratch/bind.$round)
    if ! cmp -s -n "$size" $scratch/bind.$round $scratch/long.wire; then
        unplug_failures+=("round $round: the controller received bytes that are not the records'")
    fi
    arrived=$(tr -cd '\n' <$scratch/bind.$round | wc -c)
    reports[round - 1]+=", $arrived arrived"
    ((counts[round] - arrived > over_counted)) && over_counted=$((counts[round] - arrived))
    ((arrived - counts[round] <= 1)) ||
        unplug_failures+=("round $round: ${counts[round]} records counted, $arrived arrived")
done
printf '    %s\n' "${reports[@]}"
if ((${#unplug_failures[@]} == 0)); then
    pass "unplugged mid-transfer $unplug_rounds times: each reported as a failure within" \
        "$unplug_bound s, each bind received only the beginning of the records, the count" \
        "never behind what arrived (ahead of it by at most $over_counted records)"
else
    fail "unplugged mid-transfer $unplug_rounds times:"
    printf '    %s\n' "${unplug_failures[@]}"
fi
if left=$(processes_named qvx-flash) && [[ -n $left ]]; then
    fail "unplugged mid-transfer: qvx-flash still running ($left)"
else
    pass "unplugged mid-transfer: no qvx-flash process left"
fi
again=$("$build/qvx-flash" list 2>&1)
if [[ $again == *"Port: ttyACM0"* ]]; then
    make_line_file $scratch/after.hex 300
    head -n 300 $scratch/after.hex >$scratch/after.wire
    send_exact $scratch/after.hex $scratch/after.wire "plugged in again, scanned and sent"
else
    fail "plugged in again: qvx-flash list says $again"
fi

# --- the lead, and records a second --------------------------------------------------

# With the controller slower than the loader, the count may run ahead of what the
# controller has read only by what the gadget's side of the link buffers in the kernel,
# whatever the length of the file.
lead_limit=6000
leads=()
for records in 1000 3000; do
    answer=$("$build/usb-transfer-benchmark" lead $records 115200 2>&1)
    lead_status=$?
    echo "    $answer"
    lead=$(echo "$answer" | sed -n 's/.*at most \(-\?[0-9]*\) bytes.*/\1/p')
    if [[ $lead_status -ne 0 || -z $lead ]]; then
        fail "lead over $records records: the transfer failed (status $lead_status)"
        lead=999999
    fi
    leads+=("$lead")
done
if ((leads[0] <= lead_limit && leads[1] <= lead_limit)); then
    pass "lead with a slower controller: at most ${leads[0]} bytes over 1000 records," \
        "${leads[1]} over 3000 (limit $lead_limit)"
else
    fail "lead with a slower controller: ${leads[0]} bytes over 1000 records," \
        "${leads[1]} over 3000 (limit $lead_limit)"
fi

# Figures only: a machine without KVM runs the guest far slower than real hardware.
links=()
for ((n = 0; n < gadgets; n++)); do
    acm_of $n >/dev/null || plug $n
    links+=("$(acm_of $n):$(gs_of $n | cut -d/ -f3)")
done
"$build/usb-transfer-benchmark" rate 3000 "${links[0]}" 2>&1 | sed 's/^/    benchmark: /'
"$build/usb-transfer-benchmark" rate 3000 "${links[@]}" 2>&1 | sed 's/^/    benchmark: /'
for ((n = 0; n < gadgets; n++)); do unplug $n; done

. "$(dirname "${BASH_SOURCE[0]}")/station.sh"

dmesg >"$results/dmesg.log" # the kernel's side of any failure above
echo "usb-vm checks: $failures failed"
exit $((failures > 0))
