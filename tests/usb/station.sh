# The station checks, sourced by checks.sh (whose helpers they use) once every gadget is
# unbound: the station on the four gadgets through the real cdc_acm; the soak, in which
# each gadget restarts as a controller does once its transfer has ended and is unplugged
# and plugged in again as a person does, at random moments, while the station programs
# it; and four gadgets that share one serial number.

if ! "$build/qvx-flash" station --help 2>&1 | grep -q -- --again; then
    echo "[$(clock)] SKIP: qvx-flash has no station command; the station checks and the soak" \
        "did not run"
    return 0
fi
# A unit that comes back to its USB port within the reboot window after its transfer
# ended is restarting, not plugged in again: the station leaves that return alone. A
# station without the window knows neither that rule nor units sharing a serial number.
reboot_window=8
window_ms=$((reboot_window * 1000))
if "$build/qvx-flash" station --help 2>&1 | grep -q -- --reboot-window; then
    unit_rules=true
    window_option=(--reboot-window "$reboot_window")
else
    unit_rules=false
    window_option=()
    echo "[$(clock)] SKIP: qvx-flash station has no --reboot-window: the soak's restarts were not" \
        "checked to be left alone, and four gadgets sharing one serial number did not run"
fi

station_records=600
make_line_file $scratch/station.hex $station_records
head -n $station_records $scratch/station.hex >$scratch/station.wire
station_sha256=$(sha256sum <$scratch/station.hex | cut -d' ' -f1)

for ((n = 0; n < gadgets; n++)); do start_far_side_of $n; done

# The binds of the gadgets, one line each:
#   GADGET BIND PORT BOUND APPEARED UNBINDING UNBOUND KIND HOW
# BOUND is read just before the write to UDC, so before anything of the bind can be seen
# by the host; APPEARED once the host had its port ("-" when it never came); UNBINDING
# and UNBOUND just before and just after the write that unbinds it ("-" when it was still
# bound at the end). BIND counts the far side's binds, so that bind K of gadget N
# received what its far side saved as far$N.K. KIND: "plug" (plugged in as a person
# does) or "reboot" (bound again about a second after its transfer ended, as a
# controller restarts). HOW: "held" (kept until its transfer ended, or the station did)
# or "pulled" (unplugged by a person at a random moment).
binds_file=$scratch/binds
: >$binds_file
bind_count=()
bound_since=()
for ((n = 0; n < gadgets; n++)); do bind_count[n]=0; bound_since[n]=""; done

# Binds gadget $1 as a bind of kind $2, once the bind before has gone from the host and
# its far side has opened its port again. Returns at once: see noticed_port.
bind_gadget() {
    local n=$1
    if ((bind_count[n] > 0)); then
        unplugged $n
        wait_for "[[ \$(ask_far_side_of $n binds) == 'binds $((bind_count[n] + 1))' ]]" 100
    fi
    bind_kind[n]=$2
    now_ms
    bound_since[n]=$now
    echo dummy_udc.$n >"$(gadget_dir $n)/UDC"
    bind_count[n]=$((bind_count[n] + 1))
    bound_port[n]=""
    appeared[n]=-
}
# Notes the port of bound gadget $1 and when it was first seen (no earlier than it came),
# once the host has it; false until then.
noticed_port() {
    local n=$1
    local tty
    [[ ${appeared[n]} == - ]] || return 0
    for tty in /sys/bus/usb/devices/${usb_port_name[n]}/*:*/tty/ttyACM*; do
        [[ -e $tty ]] || continue
        now_ms
        appeared[n]=$now
        bound_port[n]=${tty##*/}
        return 0
    done
    return 1
}
# Binds gadget $1 as a person plugs it in, and waits until the host has its port.
plug_gadget() {
    bind_gadget $1 plug
    wait_for "noticed_port $1" 100 || echo "    gadget $1: no port within 10 s of its bind"
}
# Unbinds gadget $1 and notes the bind as ended the way $2 says. Returns at once.
unbind_gadget() {
    local n=$1 unbinding
    now_ms
    unbinding=$now
    echo "" >"$(gadget_dir $n)/UDC"
    now_ms
    echo "$n ${bind_count[n]} ${bound_port[n]:--} ${bound_since[n]} ${appeared[n]}" \
        "$unbinding $now ${bind_kind[n]} $2" >>$binds_file
    bound_since[n]=""
}
# Notes the binds still open, and saves what every bind received once every gadget's
# far side has opened its port again after its last unbind.
close_binds() {
    local n
    for ((n = 0; n < gadgets; n++)); do
        if [[ -n ${bound_since[n]} ]]; then
            echo "$n ${bind_count[n]} ${bound_port[n]:--} ${bound_since[n]} ${appeared[n]} - -" \
                "${bind_kind[n]} held" >>$binds_file
        else
            unplugged $n
            wait_for "[[ \$(ask_far_side_of $n binds) == 'binds $((bind_count[n] + 1))' ]]" 100
        fi
        ask_far_side_of $n save-binds $scratch/far$n >/dev/null
    done
}
serial_number_of() { cat "$(gadget_dir $1)/strings/0x409/serialnumber"; }
usb_port_of() { basename "$(usb_device_of $1)"; }
for ((n = 0; n < gadgets; n++)); do usb_port_name[n]=$(usb_port_of $n); done

# Waits up to $2 seconds for the station, whose pid is $1; sets station_status ("hung"
# when it did not end).
wait_for_station() {
    if wait_for "! kill -0 $1 2>/dev/null" $(($2 * 10)); then
        wait "$1"
        station_status=$?
    else
        station_status=hung
        kill -9 "$1"
        wait "$1"
    fi
}

# The lines of the station's log $1, one a line, tab-separated: port, unit, usb_port
# ("-" when absent, "(empty)" when empty), file, sha256, records_sent, records_total,
# result, whether the message says a serial number is not unique, started, ended, and
# started and ended in milliseconds since the epoch.
station_log_lines() {
    jq -r 'def ms: (.[0:19] + "Z" | fromdateiso8601) * 1000 + (.[20:23] | tonumber);
           [.port, .unit,
            (.usb_port | if . == null then "-" elif . == "" then "(empty)" else . end),
            .file, .sha256, .records_sent, .records_total, .result,
            (.message // "" | test("not unique"; "i")), .started, .ended,
            (.started | ms), (.ended | ms)] | map(tostring) | @tsv' "$1"
}

# The bind of gadget $1 in which a transfer stamped $2 (milliseconds) ran: the latest
# that began at or before it. Prints BIND PORT UNBINDING UNBOUND, or nothing.
bind_at() {
    awk -v n="$1" -v t="$2" '$1 == n && $4 <= t && (k == "" || $4 > latest) {
            latest = $4; k = $2; p = $3; b = $6; u = $7 }
        END { if (k != "") print k, p, b, u }' $binds_file
}

# Checks every line of the station's log $1 against the binds and what each bind
# received; prints one problem a line, and sets complete_lines, failed_lines,
# over_counted (records counted beyond what arrived, which an unbind may cause: see the
# unplug checks), slowest_failure (milliseconds from an unbind to the end of its failed
# transfer), and per bind "GADGET.BIND": transfers_in, first_start (when its first
# transfer began), complete_end and last_end (when its last transfer ended), in
# milliseconds.
check_station_log() {
    local log=$1 port unit usb_port file sha sent total result not_unique started ended
    local started_ms ended_ms n g k found_port unbinding unbound seen="" arrived size after
    local -a candidates
    complete_lines=0
    failed_lines=0
    over_counted=0
    slowest_failure=0
    unset transfers_in first_start complete_end last_end
    declare -gA transfers_in=() first_start=() complete_end=() last_end=()
    while IFS=$'\t' read -r port unit usb_port file sha sent total result not_unique started ended \
        started_ms ended_ms; do
        local line="$result $unit on $port ($sent of $total, $started)"
        candidates=()
        for ((g = 0; g < gadgets; g++)); do [[ $unit == "$(serial_number_of $g)" ]] && candidates+=($g); done
        n=""
        if ((${#candidates[@]} == 1)); then
            n=${candidates[0]}
        else # a serial number that gadgets share: the one whose bind then had this port
            for g in "${candidates[@]}"; do
                read -r k found_port unbinding unbound < <(bind_at $g $started_ms)
                [[ -n $k && ${port##*/} == "$found_port" ]] && n=$g
            done
        fi
        [[ -n $n ]] || { echo "$line: no gadget had this unit on this port"; continue; }
        read -r k found_port unbinding unbound < <(bind_at $n $started_ms)
        [[ -n $k ]] || { echo "$line: began before any bind of its gadget"; continue; }
        [[ " $seen " != *" $n.$k "* ]] || echo "$line: a second transfer in bind $k"
        seen+=" $n.$k"
        transfers_in[$n.$k]=$((${transfers_in[$n.$k]:-0} + 1))
        [[ -n ${first_start[$n.$k]:-} ]] || first_start[$n.$k]=$started_ms
        last_end[$n.$k]=$ended_ms
        [[ ${port##*/} == "$found_port" ]] || echo "$line: the bind's port was $found_port"
        if [[ $usb_port != - || $unit_rules == true ]]; then
            [[ $usb_port == "$(usb_port_of $n)" ]] || echo "$line: usb_port $usb_port, not $(usb_port_of $n)"
        fi
        if ((${#candidates[@]} > 1)); then
            [[ $not_unique == true ]] ||
                echo "$line: its message does not say that its serial number is not unique"
        else
            [[ $not_unique == false ]] || echo "$line: its message says its serial number is not unique"
        fi
        [[ $file -ef $2 ]] || echo "$line: file $file"
        [[ $sha == "$station_sha256" ]] || echo "$line: sha256 $sha"
        [[ $total == "$station_records" ]] || echo "$line: records_total $total"
        size=$(stat -c %s $scratch/far$n.$k 2>/dev/null || echo 0)
        arrived=$(tr -cd '\n' <$scratch/far$n.$k 2>/dev/null | wc -c)
        cmp -s -n "$size" $scratch/far$n.$k $scratch/station.wire ||
            echo "$line: bind $k received bytes that are not the records'"
        ((arrived <= sent + 1)) || echo "$line: $arrived records arrived, more than counted"
        ((sent - arrived > over_counted)) && over_counted=$((sent - arrived))
        case $result in
        complete)
            complete_lines=$((complete_lines + 1))
            complete_end[$n.$k]=$ended_ms
            [[ $sent == "$total" ]] || echo "$line: complete with records_sent $sent"
            cmp -s $scratch/far$n.$k $scratch/station.wire ||
                echo "$line: complete, but $size of $(stat -c %s $scratch/station.wire) bytes arrived"
            ;;
        failed)
            failed_lines=$((failed_lines + 1))
            if [[ $unbound == - ]]; then
                echo "$line: failed while its gadget stayed bound"
            elif ((ended_ms < unbinding)); then
                echo "$line: failed $((unbinding - ended_ms)) ms before its gadget was unbound"
            else
                after=$((ended_ms - unbound))
                ((after > slowest_failure)) && slowest_failure=$after
            fi
            ;;
        *) echo "$line: result $result" ;;
        esac
    done < <(station_log_lines "$log")
}

# Checks every bind against the transfers that check_station_log found in it, for a
# station run with --again when $1 is true. A bind that came back within the reboot
# window after a complete transfer in the bind before is a restart: never programmed.
# Any other bind is programmed at most once (see check_station_log), and exactly once
# when it was held, unless it is a unit already programmed in a run without --again.
# Prints one problem a line; sets restarts, border_binds (bound within the window but
# perhaps seen by the station only after its end: no rule asserted), held_binds and
# pulled_binds.
check_binds() {
    local again=$1 n k port bound appeared unbinding unbound kind how id count arrived
    local end previous_end class
    local -A done_before=()
    restarts=0
    border_binds=0
    held_binds=0
    pulled_binds=0
    while read -r n k port bound appeared unbinding unbound kind how; do
        id=$n.$k
        count=${transfers_in[$id]:-0}
        local line="bind $k of gadget $n ($kind, $how, port $port)"
        arrived=$(tr -cd '\n' <$scratch/far$id 2>/dev/null | wc -c)
        ((arrived == 0 || count > 0)) ||
            echo "$line: $arrived records arrived, but no transfer in the log began within it"
        end=${complete_end[$n.$((k - 1))]:-}
        class=plug
        if [[ $unit_rules == true && -n $end ]] && ((bound < end + window_ms + 1)); then
            # The station judges a return by the poll that first saw its port (every
            # 250 ms, later on a busy guest), not by when the port appeared, and that poll
            # came before any transfer to it began. A return programmed by a transfer that
            # began within the window was seen within it: a restart. One whose transfer
            # began after the window's end may have been seen only then: a border bind,
            # like one bound within the window whose port never appeared. A return left
            # alone is a restart.
            class=restart
            if [[ $appeared == - ]] || { ((count > 0)) && ((first_start[$id] >= end + window_ms)); }; then
                class=border
            fi
        fi
        case $class in
        restart)
            restarts=$((restarts + 1))
            ((count == 0)) || echo "$line: came back $((appeared - end)) ms after the transfer" \
                "before it ended and was programmed $((first_start[$id] - end)) ms after that end," \
                "within the reboot window"
            ;;
        border) border_binds=$((border_binds + 1)) ;;
        plug)
            if [[ $how == held ]]; then
                held_binds=$((held_binds + 1))
                if [[ $count == 0 && ($again == true || -z ${done_before[$n]:-}) ]]; then
                    previous_end=${last_end[$n.$((k - 1))]:-0}
                    echo "$line: held $([[ $unbound == - ]] && echo "until the station ended" ||
                        echo "$((unbound - bound)) ms"), never programmed" \
                        "$( ((previous_end > bound)) && echo "(the transfer of the bind before" \
                            "ended $((previous_end - bound)) ms after this bind began)")"
                fi
            else
                pulled_binds=$((pulled_binds + 1))
            fi
            ;;
        esac
        [[ -n ${complete_end[$id]:-} ]] && done_before[$n]=1
    done < <(sort -k1,1n -k2,2n $binds_file)
}

# --- the station: each controller programmed as it is plugged in ----------------------

# Starts the station for $gadgets transfers with its log in $1, binds every gadget, and
# checks what each received; sets station_status, problems and complete_lines, and says
# whether every gadget's transfer completed exactly.
station_on_every_gadget() {
    local log=$scratch/$1.log out=$scratch/$1.out
    : >$binds_file
    "$build/qvx-flash" station $scratch/station.hex --count $gadgets --log $log >$out 2>&1 &
    station=$!
    # The station is up, its file read, before any gadget is bound.
    wait_for "grep -q '^Records:' $out" 600 || echo "    the station did not read its file within 60 s"
    for ((n = 0; n < gadgets; n++)); do plug_gadget $n; done
    wait_for_station $station 300
    for ((n = 0; n < gadgets; n++)); do unbind_gadget $n held; done
    close_binds
    {
        check_station_log $log $scratch/station.hex
        check_binds false
    } >$scratch/problems
    problems=$(cat $scratch/problems)
    sed 's/^/    | /' $out | grep -v 'Line #' | tail -n 6
    [[ $station_status == 0 && -z $problems && $complete_lines == "$gadgets" ]] &&
        grep -q "$gadgets complete, 0 failed" $out
}

if station_on_every_gadget station; then
    pass "the station programmed each of $gadgets gadgets as it was bound: every record" \
        "arrived exactly, one log line each"
else
    fail "the station on $gadgets gadgets: status $station_status, $complete_lines complete"
    echo "$problems" | sed 's/^/    /'
fi

# --- a device's words are data --------------------------------------------------------

# The same with product and serial strings that hold terminal control sequences (a
# window title ended by BEL, a clear-screen, a C1 control): each unit programmed exactly
# and logged with its serial number as the device gave it, and none of the devices'
# control characters on what the station or list wrote.
set_gadget_strings() { # GADGET PRODUCT SERIAL
    printf '%s' "$2" >"$(gadget_dir $1)/strings/0x409/product"
    printf '%s' "$3" >"$(gadget_dir $1)/strings/0x409/serialnumber"
}
for ((n = 0; n < gadgets; n++)); do
    set_gadget_strings $n $'QVX \e]0;owned\a Controller' "$(printf 'VK\e[2J\xc2\x9b%04d' $n)"
done
plug_gadget 0
"$build/qvx-flash" list >$scratch/hostile-list.out 2>&1
"$build/qvx-flash" list --json >$scratch/hostile-list.json 2>&1
unbind_gadget 0 held
if [[ $(jq -r '.serial_ports[] | select(.controller) | .serial_number' $scratch/hostile-list.json) == \
    "$(serial_number_of 0)" ]] && ! grep -q $'[\e\a]' $scratch/hostile-list.out &&
    grep -qF 'QVX \x1b]0;owned\x07 Controller' $scratch/hostile-list.out; then
    pass "list: a gadget's control characters shown escaped, kept exactly in --json"
else
    fail "list with control characters in a gadget's strings:"
    sed -n l $scratch/hostile-list.out $scratch/hostile-list.json | sed 's/^/    | /'
fi
if station_on_every_gadget hostile && ! grep -q $'[\e\a]' $scratch/hostile.out &&
    ! grep -q $'\xc2\x9b' $scratch/hostile.out; then
    pass "the station on $gadgets gadgets whose strings hold control characters: every record" \
        "arrived exactly, each logged with its serial number exact, none of them on its output"
else
    fail "the station on gadgets whose strings hold control characters: status $station_status," \
        "$complete_lines complete"
    echo "$problems" | sed 's/^/    /'
    sed -n l $scratch/hostile.out | head -n 20 | sed 's/^/    | /'
fi
for ((n = 0; n < gadgets; n++)); do set_gadget_strings $n "QVX Controller" "$(serial_of $n)"; done

# --- the soak ---------------------------------------------------------------------------

# The station programs each gadget as it comes, with --again, until it has ended
# $soak_transfers transfers. When a transfer on a gadget has ended complete (its log line
# is there, so its port is closed), the gadget mostly restarts as a controller does:
# unbound at once and bound again a second later, which the station must leave alone;
# otherwise a person unplugs it for longer than the reboot window. A person also unplugs
# a third of the gadgets at a random moment of their transfer, and each restarted gadget
# after a few seconds, and plugs each in again after longer than the reboot window. A
# gadget is plugged in only while the station's count leaves a transfer for it, so that
# every plugged gadget that is held must be programmed (a restart keeps one too, in case
# the station takes it for a return: without the reboot window it must).
: >$binds_file
# The station must end a transfer at least every so many seconds while it runs.
soak_quiet_limit=240
soak_log=$scratch/soak.log
"$build/qvx-flash" station $scratch/station.hex --again --count "$soak_transfers" \
    "${window_option[@]}" --log $soak_log >$scratch/soak.out 2>&1 &
station=$!
soak_started=$(uptime_now)
soak_log_lines=0
for ((n = 0; n < gadgets; n++)); do
    soak_serials[n]=$(serial_of $n)
    due[n]=0
    pull_at[n]=""
    awaiting[n]="" # a transfer of the count kept for the gadget since then, until one that began after it has ended
    latest_started[n]=0
    latest_result[n]=""
done
# Takes the lines that the soak's log has gained: the latest transfer of each gadget.
read_soak_log() {
    local lines unit result started_ms n
    local -a text
    [[ -f $soak_log ]] || return 0
    mapfile text <$soak_log
    lines=${#text[@]}
    # A line still being written has no end yet.
    ((lines == 0)) || [[ ${text[lines - 1]} == *$'\n' ]] || lines=$((lines - 1))
    ((lines > soak_log_lines)) || return 0
    while IFS=$'\t' read -r unit result started_ms; do
        for ((n = 0; n < gadgets; n++)); do
            [[ $unit == "${soak_serials[n]}" ]] || continue
            latest_started[n]=$started_ms
            latest_result[n]=$result
            [[ -n ${awaiting[n]} ]] && ((started_ms >= awaiting[n])) && awaiting[n]=""
        done
    done < <(printf '%s' "${text[@]:soak_log_lines:lines - soak_log_lines}" |
        jq -r '[.unit, .result, ((.started[0:19] + "Z" | fromdateiso8601) * 1000
                                 + (.started[20:23] | tonumber))] | map(tostring) | @tsv')
    soak_log_lines=$lines
}
# True while the station's count leaves a transfer for one more plugged gadget: the
# transfers running (read first, so that one ending meanwhile is counted twice, never
# not at all), those ended, and the plugged gadgets still waiting for theirs.
transfer_left() {
    local running waiting=0 n
    running=$(grep -l -e '--station-repor[t]' /proc/[0-9]*/cmdline 2>/dev/null | wc -l)
    read_soak_log
    for ((n = 0; n < gadgets; n++)); do [[ -n ${awaiting[n]} ]] && waiting=$((waiting + 1)); done
    ((soak_log_lines + running + waiting < soak_transfers))
}
binds_made=0
mkfifo $scratch/tick
exec {tick}<>$scratch/tick
now_ms
last_progress=$now
progress_lines=0
while kill -0 $station 2>/dev/null; do
    read_soak_log
    now_ms
    if ((soak_log_lines > progress_lines)); then
        progress_lines=$soak_log_lines
        last_progress=$now
    fi
    ((now - last_progress < soak_quiet_limit * 1000)) || break
    for ((n = 0; n < gadgets; n++)); do
        now_ms
        if [[ -n ${bound_since[n]} ]]; then
            noticed_port $n
            if [[ ${latest_result[n]} == complete ]] && ((latest_started[n] >= bound_since[n])); then
                unbind_gadget $n held
                # A restart keeps a transfer of the count for itself, should the station
                # take it for a return.
                if ((RANDOM % 4 > 0)) && transfer_left; then
                    now_ms
                    awaiting[n]=$now
                    restart_at=$((now + 1000))
                    wait_for "now_ms; ((now >= restart_at))" 30
                    bind_gadget $n reboot
                    wait_for "noticed_port $n" 100
                    binds_made=$((binds_made + 1))
                    pull_at[n]=$((now + 500 + RANDOM % 3500))
                else
                    due[n]=$((now + window_ms + 500 + RANDOM % 1500))
                fi
            elif [[ -n ${pull_at[n]} ]] && ((now >= pull_at[n])); then
                unbind_gadget $n pulled
                due[n]=$((now + window_ms + 500 + RANDOM % 1500))
            fi
        elif ((now >= due[n])); then
            awaiting[n]=""
            if transfer_left; then
                bind_gadget $n plug
                binds_made=$((binds_made + 1))
                awaiting[n]=${bound_since[n]}
                pull_at[n]=""
                ((RANDOM % 3 > 0)) || pull_at[n]=$((now + 300 + RANDOM % 5000))
                if ((binds_made % 8 == 0)); then
                    echo "    [$(clock)] soak: $soak_log_lines transfers ended, $binds_made binds"
                fi
            fi
        fi
    done
    read -r -t 0.25 -u $tick # a pause without starting a process
done
((now - last_progress < soak_quiet_limit * 1000)) ||
    echo "    the station ended no transfer for $soak_quiet_limit s"
wait_for_station $station 60
for ((n = 0; n < gadgets; n++)); do [[ -n ${bound_since[n]} ]] && unbind_gadget $n held; done
close_binds
cp $binds_file "$results/soak-binds"
cp $soak_log "$results/soak.log"
{
    check_station_log $soak_log $scratch/station.hex
    check_binds true
} >$scratch/problems
problems=$(cat $scratch/problems)
soak_seconds=$(echo "$(uptime_now) - $soak_started" | bc)
lines=$(wc -l <$soak_log)
summary=$(grep -E '^[0-9]+ complete, [0-9]+ failed' $scratch/soak.out | tail -n 1)
echo "    $lines transfers over $binds_made binds in $soak_seconds s: $complete_lines complete," \
    "$failed_lines failed (the station says \"$summary\"); slowest failure $slowest_failure ms" \
    "after its unbind; counted beyond what arrived: at most $over_counted records"
((failed_lines == 0)) ||
    echo "    benchmark: the soak's slowest failed transfer ended $slowest_failure ms after its" \
        "gadget's unbind, over $failed_lines (goal: $unplug_goal s)"
echo "    binds: $held_binds plugged and held, $pulled_binds plugged and pulled, $restarts" \
    "restarts within the window (left alone: $([[ $unit_rules == true ]] && echo checked ||
        echo not checked)), $border_binds bound within the window but seen near or after its end"
if [[ ($station_status == 0 || $station_status == 1) && -z $problems &&
    $lines == "$soak_transfers" && $summary == "$complete_lines complete, $failed_lines failed" ]]; then
    pass "soak: $soak_transfers transfers with gadgets restarting after each and unplugged at" \
        "random: 0 hangs, 0 complete without every byte, every log line true, every held" \
        "gadget programmed once$([[ $unit_rules == true ]] && echo ", every restart left alone")"
else
    fail "soak: station status $station_status, $lines log lines, summary \"$summary\""
    echo "$problems" | sed 's/^/    /'
fi

# --- four gadgets with one serial number ------------------------------------------------

# Blank units may share a serial number: plugged in together, each is programmed on its
# own port, and each transfer's log line says that the number is not unique.
if [[ $unit_rules == true ]]; then
    for ((n = 0; n < gadgets; n++)); do echo VK9999 >"$(gadget_dir $n)/strings/0x409/serialnumber"; done
    if station_on_every_gadget shared; then
        pass "$gadgets gadgets sharing one serial number, plugged in together: one transfer" \
            "each, every record arrived exactly, each log line says the number is not unique"
    else
        fail "$gadgets gadgets sharing one serial number: status $station_status," \
            "$complete_lines complete"
        echo "$problems" | sed 's/^/    /'
    fi
    for ((n = 0; n < gadgets; n++)); do serial_of $n >"$(gadget_dir $n)/strings/0x409/serialnumber"; done
fi
for ((n = 0; n < gadgets; n++)); do stop_far_side_of $n; done
