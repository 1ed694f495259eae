# The station checks, sourced by checks.sh (whose helpers they use) once the
# single-controller checks have run and every gadget is unbound: the station on the four
# gadgets through the real cdc_acm, then the soak, in which gadgets are unbound and bound
# again at random moments while the station programs them.

if ! "$build/qvx-flash" station --help 2>&1 | grep -q -- --again; then
    echo "[$(clock)] SKIP: qvx-flash has no station command; the station checks and the soak" \
        "did not run"
    return 0
fi

station_records=600
make_line_file $scratch/station.hex $station_records
head -n $station_records $scratch/station.hex >$scratch/station.wire
station_sha256=$(sha256sum <$scratch/station.hex | cut -d' ' -f1)

for ((n = 0; n < gadgets; n++)); do start_far_side_of $n; done

# The binds of the gadgets, one line each: GADGET BIND PORT BOUND UNBOUND, the times in
# seconds since the epoch (the log's clock), UNBOUND empty while still bound. BIND counts
# the far side's binds, so that bind K of gadget N received what its far side saved as
# far$N.K.
binds_file=$scratch/binds
: >$binds_file
bind_count=()
bound_since=()
for ((n = 0; n < gadgets; n++)); do bind_count[n]=0; bound_since[n]=""; done
now_epoch() { date +%s.%N; }

# Binds gadget $1 and waits until the host has its port; false when it did not come.
bind_gadget() {
    local n=$1
    bound_since[n]=$(now_epoch)
    echo dummy_udc.$n >"$(gadget_dir $n)/UDC"
    bind_count[n]=$((bind_count[n] + 1))
    bound_port[n]=""
    wait_for "acm_of $n >/dev/null" 100 || return 1
    bound_port[n]=$(acm_of $n)
}
# Unbinds gadget $1, notes the bind, and waits until its far side has opened its port
# again for the next bind.
unbind_gadget() {
    local n=$1 at
    echo "" >"$(gadget_dir $n)/UDC"
    at=$(now_epoch)
    echo "$n ${bind_count[n]} ${bound_port[n]:--} ${bound_since[n]} $at" >>$binds_file
    bound_since[n]=""
    unplugged $n
    wait_for "[[ \$(ask_far_side_of $n binds) == 'binds $((bind_count[n] + 1))' ]]" 100
}
# Notes the binds still open, and saves what every bind received.
close_binds() {
    local n
    for ((n = 0; n < gadgets; n++)); do
        [[ -n ${bound_since[n]} ]] && echo "$n ${bind_count[n]} ${bound_port[n]:--} ${bound_since[n]} -" >>$binds_file
        ask_far_side_of $n save-binds $scratch/far$n >/dev/null
    done
}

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

# Checks every line of the station's log $1 against the binds and what each bind
# received; prints one problem a line, and sets complete_lines, failed_lines,
# over_counted (records counted beyond what arrived, which an unbind may cause: see the
# unplug checks) and slowest_failure (seconds from an unbind to the end of its failed
# transfer).
check_station_log() {
    local log=$1 port unit file sha sent total result started ended
    local n k bind_port bound unbound seen="" arrived size started_s ended_s
    complete_lines=0
    failed_lines=0
    over_counted=0
    slowest_failure=0
    while IFS=$'\t' read -r port unit file sha sent total result started ended; do
        local line="$result $unit on $port ($sent of $total, $started)"
        n=""
        for ((g = 0; g < gadgets; g++)); do [[ $unit == "$(serial_of $g)" ]] && n=$g; done
        [[ -n $n ]] || { echo "$line: no gadget has this unit"; continue; }
        started_s=$(date -d "$started" +%s.%N 2>/dev/null) || { echo "$line: started unreadable"; continue; }
        ended_s=$(date -d "$ended" +%s.%N 2>/dev/null) || { echo "$line: ended unreadable"; continue; }
        # The latest bind of this gadget that began before the transfer (a second of
        # slack for a log that keeps whole seconds).
        read -r k found_port found_unbound < <(awk -v n="$n" -v t="$started_s" \
            '$1 == n && $4 <= t + 1 { k = $2; p = $3; u = $5 } END { print k, p, u }' $binds_file)
        [[ -n $k ]] || { echo "$line: began before any bind of its gadget"; continue; }
        [[ " $seen " != *" $n.$k "* ]] || echo "$line: a second transfer in bind $k"
        seen+=" $n.$k"
        [[ ${port##*/} == "$found_port" ]] || echo "$line: the bind's port was $found_port"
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
            [[ $sent == "$total" ]] || echo "$line: complete with records_sent $sent"
            cmp -s $scratch/far$n.$k $scratch/station.wire ||
                echo "$line: complete, but $size of $(stat -c %s $scratch/station.wire) bytes arrived"
            ;;
        failed)
            failed_lines=$((failed_lines + 1))
            if [[ $found_unbound != - ]]; then
                local after
                after=$(echo "$ended_s - $found_unbound" | bc)
                (($(echo "$after > $slowest_failure" | bc))) && slowest_failure=$after
                (($(echo "$after <= $unplug_bound" | bc))) ||
                    echo "$line: ended $after s after its unbind"
            else
                echo "$line: failed while its gadget stayed bound"
            fi
            ;;
        *) echo "$line: result $result" ;;
        esac
    done < <(jq -r '[.port, .unit, .file, .sha256, .records_sent, .records_total, .result,
                     .started, .ended] | map(tostring) | @tsv' "$log")
}

# --- the station: each controller programmed as it is plugged in ----------------------

"$build/qvx-flash" station $scratch/station.hex --count $gadgets --log $scratch/station.log \
    >$scratch/station.out 2>&1 &
station=$!
sleep 1 # the station is up before any gadget is bound
for ((n = 0; n < gadgets; n++)); do bind_gadget $n; done
wait_for_station $station 300
for ((n = 0; n < gadgets; n++)); do unbind_gadget $n; done
close_binds
check_station_log $scratch/station.log $scratch/station.hex >$scratch/problems
problems=$(cat $scratch/problems)
sed 's/^/    | /' $scratch/station.out | grep -v 'Line #' | tail -n 6
if [[ $station_status == 0 && -z $problems && $complete_lines == "$gadgets" ]] &&
    grep -q "$gadgets complete, 0 failed" $scratch/station.out; then
    pass "the station programmed each of $gadgets gadgets as it was bound: every record" \
        "arrived exactly, one log line each"
else
    fail "the station on $gadgets gadgets: status $station_status, $complete_lines complete"
    echo "$problems" | sed 's/^/    /'
fi

# --- the soak ---------------------------------------------------------------------------

# Gadgets are bound and unbound at random moments, up to two seconds apart (a transfer
# takes a few), while the station programs each as it comes back, until it has ended
# $soak_transfers transfers.
: >$binds_file
soak_limit=$((soak_transfers * 8 + 120))
"$build/qvx-flash" station $scratch/station.hex --again --count "$soak_transfers" \
    --log $scratch/soak.log >$scratch/soak.out 2>&1 &
station=$!
soak_started=$(uptime_now)
binds_made=0
while kill -0 $station 2>/dev/null &&
    (($(echo "$(uptime_now) - $soak_started < $soak_limit" | bc))); do
    n=$((RANDOM % gadgets))
    if [[ -n ${bound_since[n]} ]]; then
        unbind_gadget $n
    else
        bind_gadget $n || echo "    gadget $n: no port within 10 s of its bind"
        binds_made=$((binds_made + 1))
    fi
    sleep "$((RANDOM % 2)).$((RANDOM % 10))"
    if ((binds_made % 8 == 0)); then
        echo "    [$(clock)] soak: $(wc -l <$scratch/soak.log 2>/dev/null || echo 0) transfers ended," \
            "$binds_made binds"
    fi
done
wait_for_station $station 60
for ((n = 0; n < gadgets; n++)); do [[ -n ${bound_since[n]} ]] && unbind_gadget $n; done
close_binds
check_station_log $scratch/soak.log $scratch/station.hex >$scratch/problems
problems=$(cat $scratch/problems)
soak_seconds=$(echo "$(uptime_now) - $soak_started" | bc)
lines=$(wc -l <$scratch/soak.log)
summary=$(grep -E '^[0-9]+ complete, [0-9]+ failed' $scratch/soak.out | tail -n 1)
echo "    $lines transfers over $binds_made binds in $soak_seconds s: $complete_lines complete," \
    "$failed_lines failed (the station says \"$summary\");" \
    "slowest failure $slowest_failure s after its unbind; counted beyond what arrived:" \
    "at most $over_counted records"
if [[ ($station_status == 0 || $station_status == 1) && -z $problems &&
      $lines == "$soak_transfers" && $summary == "$complete_lines complete, $failed_lines failed" ]]; then
    pass "soak: $soak_transfers transfers with gadgets unbound and bound at random: 0 hangs," \
        "0 complete without every byte, every log line true"
else
    fail "soak: station status $station_status, $lines log lines, summary \"$summary\""
    echo "$problems" | sed 's/^/    /'
fi
for ((n = 0; n < gadgets; n++)); do stop_far_side_of $n; done
