# The single-controller checks, sourced by checks.sh (whose helpers they use) once the
# first gadget is plugged: discovery, the window, access, exact sending, XON/XOFF,
# unplugging mid-transfer, the lead. They leave every gadget unbound.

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

# The window follows the gadget without a press: usb-window-watch prints what the window
# shows each time that changes, stamped in milliseconds. Each unbind and bind is stamped
# just before its write to UDC, before the host can have seen anything of it; the window
# must show the failure text, or ttyACM0, after that stamp, and still show it once the
# kernel's last events of the change have come. How soon it shows it (the goal: within
# follow_goal_ms) depends on how fast this emulated machine runs at the moment, so it is
# a benchmark figure, not a verdict.
follow_rounds=5
follow_goal_ms=1000
unbound_view="Port text: $failure_text | Scan for Controller: shown"
bound_view="Port text: ttyACM0 | Scan for Controller: hidden"
# Reads the window's lines until one shows $1 (up to 60 s: only a window that never
# shows it takes that long); sets shown_at to its stamp.
window_shows() {
    local line
    while read -r -t 60 line <&"${watch[0]}"; do
        echo "    window: $line"
        if [[ ${line#* } == "$1" ]]; then
            shown_at=${line%% *}
            return 0
        fi
    done
    return 1
}
coproc watch { "$build/usb-window-watch" 2>"$results/window-watch.log"; }
follow_failures=()
follow_delays=()
largest_delay=0
window_shows "$bound_view" || follow_failures+=("opened with the gadget bound: ttyACM0 not shown")
for ((round = 1; round <= follow_rounds; round++)); do
    for change in unbind bind; do
        if [[ $change == unbind ]]; then
            now_ms
            echo "" >"$gadget/UDC"
            expected=$unbound_view
        else
            now_ms
            echo dummy_udc.0 >"$gadget/UDC"
            expected=$bound_view
        fi
        stamped=$now
        if window_shows "$expected"; then
            delay=$((shown_at - stamped))
            follow_delays+=("$change $delay")
            ((delay >= 0)) ||
                follow_failures+=("round $round, $change: shown $((-delay)) ms before the write to UDC")
            ((delay <= largest_delay)) || largest_delay=$delay
        else
            follow_failures+=("round $round, $change: not shown within 60 s")
        fi
        if [[ $change == unbind ]]; then
            unplugged 0
        else
            wait_for "acm_of 0 >/dev/null && [[ -c \$(gs_of 0) ]]" 100
        fi
        sleep 1 # the kernel's last events of the change
        while read -r -t 0.5 line <&"${watch[0]}"; do
            echo "    window: $line"
            follow_failures+=("round $round, $change: then the window showed ${line#* }")
        done
    done
done
exec {watch[1]}>&-
wait "$watch_PID"
echo "    delays in ms from the write to UDC to the window's view: ${follow_delays[*]}"
echo "    benchmark: the window shows an unbind or a bind at most $largest_delay ms after the" \
    "write to UDC, over $follow_rounds of each (goal: $follow_goal_ms ms; ${follow_delays[*]})"
if ((${#follow_failures[@]} == 0)); then
    pass "window without a press: $follow_rounds unbinds and binds each shown, and nothing" \
        "else after it (at most $largest_delay ms after the write to UDC)"
else
    fail "window without a press:"
    printf '    %s\n' "${follow_failures[@]}"
fi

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

# Sends $1 with qvx-flash to ttyACM0 and compares what the controller read with $2, the
# bytes that must arrive.
send_exact() {
    local file=$1 wire=$2 what=$3 output status kernel_mark first_failure=""
    start_far_side
    # A far side that closed the gadget's port just before drops the carrier, and the
    # host hangs up a port that it has open when it hears of that: let it hear first.
    sleep 0.5
    kernel_mark=$(dmesg | wc -l)
    output=$("$build/qvx-flash" send --port ttyACM0 "$file" 2>&1)
    status=$?
    # The host's USB stack now and then refuses a port that has just come (EIO from the
    # open or the first settings, dmesg says why). The loader must say so and send
    # nothing; a user then sends again, and so does this check, once, on the same port.
    if [[ $status -ne 0 && $(far_side_taken) == 0 && $output == *"Programming Failed"* &&
          ($output == *"Could not open port"* || $output == *"COMM state"*) ]]; then
        first_failure="$(echo "$output" | grep -v 'Line #' | tr '\n' ' ')"
        first_failure+="; the kernel meanwhile: $(dmesg | tail -n +$((kernel_mark + 1)) | tail -n 6 | tr '\n' ' ')"
        output=$("$build/qvx-flash" send --port ttyACM0 "$file" 2>&1)
        status=$?
    fi
    wait_for_taken "$(stat -c %s "$wire")" 100
    far_side_asked save $scratch/received >/dev/null
    stop_far_side
    [[ -n $first_failure ]] && echo "    refused at first, nothing sent: $first_failure"
    if [[ $status -eq 0 ]] && cmp -s $scratch/received "$wire"; then
        pass "$what: $(wc -l <"$wire") records arrived byte-exactly${first_failure:+ (sent again after a refused open)}"
    else
        fail "$what: status $status, $(stat -c %s $scratch/received) of $(stat -c %s "$wire") bytes;" \
            "$(echo "$output" | tail -n 2 | tr '\n' ' ')" \
            "; the kernel meanwhile: $(dmesg | tail -n +$((kernel_mark + 1)) | tail -n 6 | tr '\n' ' ')"
    fi
}

make_line_file $scratch/firmware.hex 5000
head -n 5000 $scratch/firmware.hex >$scratch/firmware.wire # the processor record comes last
send_exact $scratch/firmware.hex $scratch/firmware.wire "line file of more than 4096 records"
send_exact $scratch/firmware.bin $scratch/firmware.wire "its block copy"

# --- a station's transfer and the unit it was meant for --------------------------------

# The station tells each transfer which unit its reading of the device list showed at the
# port. A port that the list shows on another unit by the time the transfer opens it (a
# tty's name goes to the next device within half a second) is sent nothing; the unit that
# is there goes ahead.
make_line_file $scratch/unit.hex 50
head -n 50 $scratch/unit.hex >$scratch/unit.wire
unit_usb_port=$(basename "$(usb_device_of 0)")
start_far_side
sleep 0.5
other_output=$("$build/qvx-flash" send --station-report --port ttyACM0 --usb-port=9-9 \
    --serial-number="$(serial_of 0)" $scratch/unit.hex 2>&1)
other_status=$?
other_taken=$(far_side_taken)
own_output=$("$build/qvx-flash" send --station-report --port ttyACM0 --usb-port="$unit_usb_port" \
    --serial-number="$(serial_of 0)" $scratch/unit.hex 2>&1)
own_status=$?
wait_for_taken "$(stat -c %s $scratch/unit.wire)" 100
far_side_asked save $scratch/received >/dev/null
stop_far_side
if [[ $other_status == 1 && $other_taken == 0 &&
    $other_output == *"ttyACM0 is no longer unit $(serial_of 0) at USB port 9-9: that unit went away"* &&
    $own_status == 0 && $own_output == *"end complete 50"* ]] && cmp -s $scratch/received $scratch/unit.wire; then
    pass "a station's transfer sends nothing to a port the device list shows on another unit," \
        "and all of it to its own unit ($unit_usb_port)"
else
    fail "a station's transfer and its unit: another unit's port: status $other_status," \
        "$other_taken bytes taken, $(echo "$other_output" | tail -n 2 | tr '\n' ' ');" \
        "its own ($unit_usb_port): status $own_status, $(stat -c %s $scratch/received) of" \
        "$(stat -c %s $scratch/unit.wire) bytes, $(echo "$own_output" | tail -n 2 | tr '\n' ' ')"
fi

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

# Unbinds the gadget at a random moment of a long transfer, $unplug_rounds times over,
# with one far side through all the binds. Each unplug must be reported as a failure
# (how soon after the unbind is a figure, with the stall time-out as its goal), each bind
# must have received
# nothing but the beginning of the records, and the count must not be behind what arrived
# by more than the one record on its way. It may be ahead: cdc_acm completes the writes
# of a gadget that has gone as if carried until it notices the disconnect, so the records
# written meanwhile are counted and lost. The figures: the time until the port was gone
# (the kernel's share), until qvx-flash ended, and how far the count ran ahead.
unplug_rounds=${unplug_rounds:-10}
make_line_file $scratch/long.hex 20000
head -n 20000 $scratch/long.hex >$scratch/long.wire
start_far_side
unplug_failures=()
reports=()
slowest_report=0
for ((round = 1; round <= unplug_rounds; round++)); do
    rm -f $scratch/sender.end
    { "$build/qvx-flash" send --port ttyACM0 $scratch/long.hex >$scratch/unplug.out 2>&1
      echo "$? $(uptime_now)" >$scratch/sender.ended && mv $scratch/sender.ended $scratch/sender.end; } &
    sender=$!
    wait_for_taken $(($(far_side_taken) + 2000 + RANDOM % 40000)) 300
    echo "" >"$gadget/UDC"
    since=$(uptime_now)
    hung_up=""
    for ((tick = 0; tick < unplug_hang_limit * 40; tick++)); do
        [[ -e $scratch/sender.end ]] && break
        [[ -z $hung_up && ! -e /dev/ttyACM0 ]] && hung_up=$(uptime_now)
        sleep 0.025
    done
    [[ -z $hung_up ]] && hung_up=$(uptime_now)
    if [[ -e $scratch/sender.end ]]; then
        read -r status ended_at <$scratch/sender.end
        ended=$(seconds_between "$since" "$ended_at")
        (($(echo "$ended > $slowest_report" | bc))) && slowest_report=$ended
    else
        status=hung
        ended=">$unplug_hang_limit"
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
echo "    benchmark: unplugged mid-transfer, qvx-flash reported the failure at most" \
    "$slowest_report s after the unbind, over $unplug_rounds unplugs (goal: $unplug_goal s)"
if ((${#unplug_failures[@]} == 0)); then
    pass "unplugged mid-transfer $unplug_rounds times: each reported as a failure (at most" \
        "$slowest_report s after the unbind), each bind received only the beginning of the" \
        "records, the count never behind what arrived (ahead of it by at most $over_counted" \
        "records)"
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

