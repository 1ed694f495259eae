#!/usr/bin/env bash
# The stations' logs through a real log collector, end to end: two stations (qvx-flash
# station) program simulated controllers on pseudo-terminals and keep their logs in one
# folder; an rsyslogd of this script's own tails both (imfile) and forwards each record
# over RELP to a second one on the loopback, which plays the site's collector and writes
# what it receives to a file. Both run the example configuration that qvx-flash's
# package ships, with this run's paths and ports put in.
#
# Every record must arrive exactly once (the collector's lines and the union of the logs
# compared line for line, as multisets), across a rotation by logrotate while the
# stations run (move and create, the default), across the collector stopped while
# transfers end and started again, and across a rotation by copytruncate.
#
# Each station's units: two that complete, and three on slow lines that run until
# the script unplugs them (ends their controller), one at a time, each after a step of
# the run: their failed transfers' records are written when the script needs a record.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
build=$root/${BUILD_DIR:-build}
source scripts/packages.sh
install_missing_packages "${log_collector_test_packages[@]}"
# rsyslogd and logrotate are administrators' programs.
PATH=$PATH:/usr/sbin:/sbin
. tests/support/intel_hex.sh

if [[ ! -f $build/build.ninja ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$build" --target qvx-flash simulated-controller >/dev/null || exit 1

work=$(mktemp -d)
# The stations' logs in a folder named as users name theirs.
logs="$work/Linie 3 Müller 张伟"
collected=$work/collected
mkdir -p "$logs" "$collected" "$work/forwarder" "$work/collector"

controller_pids=()
station_pids=()
forwarder_pid=
collector_pid=
finish() {
    local pid
    for pid in "${station_pids[@]}" "${controller_pids[@]}" $forwarder_pid $collector_pid; do
        kill "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    [[ -n ${KEEP_WORK:-} ]] || rm -rf "$work"
}
trap finish EXIT

fail() { # WHAT: says what went wrong, shows what the programs left, and ends the run
    echo "log collector test: FAILED: $1" >&2
    local file
    for file in "$work"/*.out "$work"/*.err "$work"/*/rsyslogd.out "$logs"/* "$collected"/*; do
        [[ -s $file ]] || continue
        echo "  ${file#"$work"/}:" >&2
        tail -n 8 "$file" | sed 's/^/  | /' >&2
    done
    exit 1
}
# Waits for CONDITION to hold; the limit only guards a hang.
await() { # SECONDS WHAT CONDITION...
    local limit=$1 what=$2
    shift 2
    local deadline=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < deadline)) || fail "$what: not within $limit s"
        sleep 0.1
    done
}
lines_in() { # FILE...: the lines in all of them (a missing one has none)
    cat "$@" 2>/dev/null | wc -l
}
collected_lines() { lines_in "$collected"/*; }
collector_has() { (($(collected_lines) >= $1)); } # N
log_has() { (($(lines_in "$logs/$1") >= $2)); }   # FILE N
gone() { ! kill -0 "$1" 2>/dev/null; }            # PID

# ---- The collector and the forwarder: the shipped examples, with this run's paths ----
examples=$root/packaging
# A port on the loopback that nothing listens on; the collector's start tells if another
# program took it meanwhile.
port=
for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 40000))
    if [[ -z $(ss -Htan "( sport = :$candidate or dport = :$candidate )") ]]; then
        port=$candidate
        break
    fi
done
[[ -n $port ]] || fail "no free port on the loopback"
sed -e "s|port=\"2514\"|port=\"$port\" address=\"127.0.0.1\"|" \
    -e "s|/var/log/qvx-stations/|$collected/|" \
    "$examples/rsyslog-qvx-site-collector.conf" >"$work/collector/qvx.conf"
sed -e "s|/var/log/qvx-station/\\*.jsonl|$logs/*.jsonl|" \
    -e "s|target=\"collector.example\" port=\"2514\"|target=\"127.0.0.1\" port=\"$port\"|" \
    "$examples/rsyslog-qvx-station-forward.conf" >"$work/forwarder/qvx.conf"
# Each substitution must have taken, or the run would test something else.
grep -qF "port=\"$port\" address=\"127.0.0.1\"" "$work/collector/qvx.conf" &&
    grep -qF "$collected/" "$work/collector/qvx.conf" &&
    grep -qF "$logs/*.jsonl" "$work/forwarder/qvx.conf" &&
    grep -qF "target=\"127.0.0.1\" port=\"$port\"" "$work/forwarder/qvx.conf" ||
    fail "the example configurations no longer have the paths and ports this test puts in"
for side in collector forwarder; do
    # Only what the example loads: no system log socket, no other input.
    printf 'global(workDirectory="%s")\ninclude(file="%s")\n' "$work/$side" \
        "$work/$side/qvx.conf" >"$work/$side/rsyslog.conf"
    rsyslogd -N1 -f "$work/$side/rsyslog.conf" >"$work/$side/check.out" 2>&1 ||
        { cat "$work/$side/check.out" >&2; fail "rsyslogd refuses the $side's configuration"; }
done
start_rsyslogd() { # SIDE: in the foreground of a process of ours, its pid in SIDE_pid
    rsyslogd -n -f "$work/$1/rsyslog.conf" -i "$work/$1/rsyslogd.pid" \
        >>"$work/$1/rsyslogd.out" 2>&1 &
    printf -v "${1}_pid" '%s' "$!"
}
# Listening itself: a listener of another program's on the port would not do.
listening() { ss -Htlnp "( sport = :$port )" | grep -q "pid=$collector_pid,"; }
start_collector() {
    start_rsyslogd collector
    await 30 "the collector listening on 127.0.0.1:$port" listening
}
stop_rsyslogd() { # SIDE
    local pid_name=${1}_pid
    kill "${!pid_name}"
    await 30 "the $1 stopping" gone "${!pid_name}"
    wait "${!pid_name}" 2>/dev/null
    printf -v "$pid_name" '%s' ""
}
start_collector
start_rsyslogd forwarder

# ---- The stations and their units ----
{
    echo ';PIC18F4550'
    intel_hex_data 800
    echo ':00000001FF'
} >"$work/fw.hex"
# Every controller reads its requests from one pipe that this script keeps open: none is
# ever asked anything, and none sees its input end.
mkfifo "$work/requests"
exec 3<>"$work/requests"
declare -A controller_of port_of
start_controller() { # NAME [BAUD]
    "$build/simulated-controller" pty "${@:2}" <&3 >"$work/$1.controller.out" 2>&1 &
    controller_pids+=($!)
    controller_of[$1]=$!
    await 30 "controller $1 ready" grep -qs '^ready ' "$work/$1.controller.out"
    port_of[$1]=$(sed -n 's/^ready //p' "$work/$1.controller.out")
}
unplug() { # NAME: its controller ended, which hangs its line up
    kill "${controller_of[$1]}"
    await 30 "controller $1 ending" gone "${controller_of[$1]}"
}
stations=(A B)
for station in "${stations[@]}"; do
    ports=()
    for unit in fast1 fast2; do
        start_controller "$station-$unit"
        ports+=(--port "${port_of[$station-$unit]}")
    done
    # 1200 baud: once the terminal's buffer is full (some 400 records at the loader's
    # 9600-baud pace, as the fast units' whole file takes 37 s), the rest of the 800
    # records take two minutes more, well past this run's end; the line never stalls
    # long enough to be given up.
    for unit in slow1 slow2 slow3; do
        start_controller "$station-$unit" 1200
        ports+=(--port "${port_of[$station-$unit]}")
    done
    "$build/qvx-flash" station "${ports[@]}" --log "$logs/station-$station.jsonl" "$work/fw.hex" \
        </dev/null >"$work/station-$station.out" 2>"$work/station-$station.err" 3>&- &
    station_pids+=($!)
done

# ---- The run ----
# The fast units' records, collected.
for station in "${stations[@]}"; do
    await 120 "station $station logging its fast units" log_has "station-$station.jsonl" 2
done
await 60 "the collector having the fast units' records" collector_has 4

# Rotated as logrotate does by default (moved away, a new log made in its place) while
# both stations run; the next record of each goes to the new log alone.
rotation=$work/rotation
mkdir -p "$rotation"
rotate() { # NAME OPTION: logrotate run by force with a configuration of this run's own
    printf '"%s/*.jsonl" {\n    rotate 9\n    %s\n    nocompress\n    missingok\n}\n' \
        "$logs" "$2" >"$rotation/$1.conf"
    logrotate -f -s "$rotation/state" "$rotation/$1.conf" >"$rotation/$1.out" 2>&1 ||
        { cat "$rotation/$1.out" >&2; fail "logrotate ($1)"; }
}
rotate create "create 0644"
for station in "${stations[@]}"; do
    [[ $(lines_in "$logs/station-$station.jsonl.1") == 2 && ! -s $logs/station-$station.jsonl ]] ||
        fail "logrotate did not move station $station's log away and make a new one"
    unplug "$station-slow1"
    await 60 "station $station's record after the rotation in its new log" \
        log_has "station-$station.jsonl" 1
done
await 60 "the collector having the records written after the rotation" collector_has 6
for station in "${stations[@]}"; do
    [[ $(lines_in "$logs/station-$station.jsonl.1") == 2 ]] ||
        fail "station $station wrote into its log after logrotate had moved it away"
done

# The collector stopped as a transfer ends, another ending while it is away, then started
# again: the forwarder keeps both records and sends them once it is back.
unplug A-slow2
stop_rsyslogd collector
unplug B-slow2
for station in "${stations[@]}"; do
    await 60 "station $station's record while the collector is away" \
        log_has "station-$station.jsonl" 2
done
start_collector
await 120 "the collector having the records written while it was away" collector_has 8

# copytruncate, once the collector has all so far: the station's next record goes to the
# start of the emptied log (a record written between logrotate's copy and its truncation
# would be lost, whoever wrote it: the README says so).
rotate copytruncate copytruncate
for station in "${stations[@]}"; do
    [[ $(lines_in "$logs/station-$station.jsonl.1") == 2 && ! -s $logs/station-$station.jsonl ]] ||
        fail "logrotate did not copy and empty station $station's log"
    unplug "$station-slow3"
done
for i in "${!stations[@]}"; do
    await 60 "station ${stations[i]} ending" gone "${station_pids[i]}"
    wait "${station_pids[i]}"
    grep -qx '2 complete, 3 failed' "$work/station-${stations[i]}.out" ||
        fail "station ${stations[i]} did not end with 2 complete, 3 failed"
done
station_pids=()
await 60 "the collector having every record" collector_has 10
# Both stopped, so that nothing more can arrive before the comparison.
stop_rsyslogd forwarder
stop_rsyslogd collector

# ---- Every record exactly once ----
written=$(cat "$logs"/*.jsonl* | sort)
received=$(cat "$collected"/* | sort)
[[ $(wc -l <<<"$written") == 10 ]] || fail "the stations' logs hold $(wc -l <<<"$written") records, not 10"
if [[ $written != "$received" ]]; then
    echo "log collector test: what the logs hold (<) and the collector received (>) differ:" >&2
    diff <(echo "$written") <(echo "$received") | grep '^[<>]' | cut -c 1-160 >&2
    fail "a record was lost or came twice"
fi
echo "log collector test: passed: 10 records of two stations, each collected exactly once," \
    "across a rotation by logrotate, the collector's restart and a copytruncate (${SECONDS}s)"
