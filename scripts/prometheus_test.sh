#!/usr/bin/env bash
# The stations' figures read by the real engine: Debian's prometheus-node-exporter reads
# two stations' --metrics files from its textfile folder, and Debian's prometheus scrapes
# it every second. Each is started here on the loopback, on a free port of its own, with
# a data folder and a configuration of its own, and stopped at the end; the system's
# services are left alone. Two stations program simulated controllers on
# pseudo-terminals: some units complete, some fail (a unit that takes nothing more, a port
# that is not there), and the second station is told to stop (SIGTERM) while two of its
# units are being programmed, once Prometheus has seen it live. Prometheus's HTTP API must
# then give each station's transfers by result exactly as its log counts them, line for
# line, a histogram count of as many, the records sent and the last end as the log has
# them, and the station marked stopped. Run by the test command.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh
install_missing_packages "${prometheus_test_packages[@]}"
. tests/support/intel_hex.sh

build=${BUILD_DIR:-build}
if [[ ! -f $build/build.ninja ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target qvx-flash simulated-controller >/dev/null
[[ $build == /* ]] || build=$PWD/$build
flash=$build/qvx-flash
controller_program=$build/simulated-controller

work=$(mktemp -d)
# Ends what this script started and still runs: its background jobs not yet waited for
# (one that was waited for may have handed its process number on to another program).
finish() {
    local -a running
    # shellcheck disable=SC2207 # process numbers: one word each
    running=($(jobs -p))
    ((${#running[@]} == 0)) || kill "${running[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    [[ -n ${KEEP_WORK:-} ]] && echo "work folder kept: $work" || rm -rf "$work"
}
trap finish EXIT

failures=0
check() { # NAME CONDITION...
    local name=$1
    shift
    if "$@"; then
        echo "PASS $name"
    else
        echo "FAIL $name"
        failures=$((failures + 1))
    fi
}
# Waits up to $1 seconds for the condition that follows; the bound only guards a hang.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
# What a program started here said, when a check of it fails.
show_log() { # FILE
    echo "    ${1##*/}:"
    tail -n 15 "$1" 2>/dev/null | sed 's/^/    | /'
}

# ---- The engine: node_exporter on the textfile folder, prometheus scraping it ----
textfile=$work/textfile
mkdir -p "$textfile" "$work/prometheus-data"
get() { curl -sf --noproxy '*' --max-time 5 "$@"; }
# Whether anything answers on the loopback port $1.
port_taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# Starts the program that follows READY-COMMAND (each word PORT replaced by a port) on
# the first free port that it takes, and sets the variable named $1 to that port. Whether
# it is up is asked with READY-COMMAND, given the port; a port taken by another program
# between the look and the start makes the program end at once, and the next is tried.
start_on_free_port() { # VARIABLE READY-COMMAND PROGRAM ARGUMENTS...
    local -n chosen=$1
    local ready=$2 attempt port pid word log=$work/${1%_port}.log
    shift 2
    local -a command
    for ((attempt = 0; attempt < 20; attempt++)); do
        port=$((20000 + RANDOM % 12000))
        port_taken "$port" && continue
        command=()
        for word in "$@"; do command+=("${word//PORT/$port}"); done
        "${command[@]}" >"$log" 2>&1 &
        pid=$!
        if wait_until 60 eval "! kill -0 $pid 2>/dev/null || $ready $port"; then
            if kill -0 "$pid" 2>/dev/null; then
                chosen=$port
                return 0
            fi
            grep -q "address already in use" "$log" && continue
        fi
        echo "$1 did not start:"
        show_log "$log"
        return 1
    done
    echo "no free port for $1 in 20 tries"
    return 1
}
exporter_ready() { get "http://127.0.0.1:$1/metrics" | grep -q '^node_textfile_scrape_error '; }
start_on_free_port exporter_port exporter_ready prometheus-node-exporter \
    --web.listen-address=127.0.0.1:PORT --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$textfile"

cat >"$work/prometheus.yml" <<EOF
global:
  scrape_interval: 1s
  scrape_timeout: 1s
scrape_configs:
  - job_name: stations
    static_configs:
      - targets: ['127.0.0.1:$exporter_port']
EOF
# Ready, and ours: the one that keeps its data in our folder.
prometheus_ready() {
    get "http://127.0.0.1:$1/api/v1/status/flags" |
        jq -e --arg path "$work/prometheus-data" '.data["storage.tsdb.path"] == $path' >/dev/null
}
start_on_free_port prometheus_port prometheus_ready prometheus \
    --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/prometheus-data" \
    --web.listen-address=127.0.0.1:PORT --log.level=warn
echo "node_exporter on 127.0.0.1:$exporter_port, prometheus on 127.0.0.1:$prometheus_port"

# The result of an instant query, one "LABELS VALUE" line a series (jq's program in $2
# makes LABELS), sorted.
query() { # PROMQL JQ-LABELS [jq arguments...]
    local promql=$1 labels=$2
    shift 2
    get --get --data-urlencode "query=$promql" "http://127.0.0.1:$prometheus_port/api/v1/query" |
        jq -r "$@" ".data.result[] | select(.metric.station == \$station) |
            \"\\($labels) \\(.value[1])\"" | LC_ALL=C sort
}

# ---- The stations and their controllers ----
# The firmware files in a folder whose name is not ASCII, as a user's is. Station 1's is
# sent in a few seconds; station 2's, larger than a pseudo-terminal's buffers, would take
# more than a minute, and is stopped long before.
firmware_folder="$work/M$(printf '\xc3\xbc')ller $(printf '\xe5\xbc\xa0\xe4\xbc\x9f \xf0\x9f\x9a\x80')"
mkdir -p "$firmware_folder"
make_firmware() { # FILE RECORDS
    {
        echo ';PIC18F4550'
        intel_hex_data "$2"
        echo ':00000001FF'
    } >"$1"
}
station1_firmware=$firmware_folder/MAIN.HEX
make_firmware "$station1_firmware" 60
station2_firmware=$firmware_folder/LARGE.HEX
make_firmware "$station2_firmware" 1500
version=$("$flash" --version | awk '{ print $NF }')

controllers=0
# Starts a simulated controller on a pseudo-terminal of its own; sets `port` to the side a
# station opens, `requests` to the descriptor that asks it things, `replies` to its
# answers' file.
start_controller() {
    local n=$controllers fifo=$work/requests$controllers
    controllers=$((controllers + 1))
    mkfifo "$fifo"
    "$controller_program" pty <"$fifo" >"$work/replies$n" 2>&1 &
    exec {requests}>"$fifo"
    replies=$work/replies$n
    wait_until 60 grep -qs '^ready ' "$replies"
    port=$(sed -n 's/^ready //p' "$replies")
}
# A controller that takes nothing more: its transfer gives up for want of progress.
start_held_controller() {
    start_controller
    echo hold >&"$requests"
    wait_until 60 grep -qs '^held' "$replies"
}
missing_port=ttyQVX97
[[ ! -e /dev/$missing_port ]] || { echo "/dev/$missing_port exists: pick another missing port"; exit 1; }

# Station 1, left to end by itself: two units complete, one takes nothing more, one port
# is not there.
station1_name="Linie 3 $(printf '\xe2\x80\x94') M$(printf '\xc3\xbc')ller"
station1_ports=()
start_controller && station1_ports+=(--port "$port")
start_controller && station1_ports+=(--port "$port")
start_held_controller && station1_ports+=(--port "$port")
station1_ports+=(--port "$missing_port")
# Station 2, told to stop: one unit takes nothing more and fails, two are still being
# programmed then.
station2_name="$(printf '\xe5\xbc\xa0\xe4\xbc\x9f') \"bench\" 2 \\ $(printf '\xf0\x9f\x9a\x80')"
station2_ports=()
start_controller && station2_ports+=(--port "$port")
start_controller && station2_ports+=(--port "$port")
start_held_controller && station2_ports+=(--port "$port")

run_station() { # NUMBER NAME METRICS-FILE FIRMWARE PORTS...
    local n=$1 name=$2 metrics=$3 firmware=$4
    shift 4
    "$flash" station "$@" --metrics "$metrics" --station-name "$name" \
        --log "$work/station$n.jsonl" "$firmware" </dev/null >"$work/station$n.out" \
        2>"$work/station$n.err" &
    station_pid=$!
}
run_station 1 "$station1_name" "$textfile/qvx-station-line3.prom" "$station1_firmware" \
    "${station1_ports[@]}"
station1_pid=$station_pid
run_station 2 "$station2_name" "$textfile/qvx-station-$(printf '\xe5\xbc\xa0\xe4\xbc\x9f').prom" \
    "$station2_firmware" "${station2_ports[@]}"
station2_pid=$station_pid

# Station 2 seen live, as Prometheus scraped it: running, its held unit failed, the other
# two programming, some records sent.
station2_live() {
    local -a station=(--arg station "$station2_name")
    [[ $(query qvx_station_running '"running"' "${station[@]}") == "running 1" &&
        $(query qvx_station_units_programming '"programming"' "${station[@]}") == \
        "programming 2" &&
        $(query qvx_station_transfers_total .metric.result "${station[@]}") == \
        $'complete 0\nfailed 1\nstopped 0' &&
        $(query 'qvx_station_records_sent_total > 0' '"sent"' "${station[@]}") == sent\ * ]]
}
check "station 2 live in Prometheus: running, one failed, two programming, records sent" \
    wait_until 60 station2_live
kill -TERM "$station2_pid" 2>/dev/null || true
wait_for_station() { # PID: sets station_status; a station that hangs is ended
    if wait_until 120 eval "! kill -0 $1 2>/dev/null"; then
        station_status=0
        wait "$1" || station_status=$?
    else
        kill -KILL "$1"
        station_status=hung
    fi
}
wait_for_station "$station1_pid"
station1_status=$station_status
wait_for_station "$station2_pid"
station2_status=$station_status
check "station 1 ended with 1 (a transfer failed), station 2 with 143 (SIGTERM)" \
    eval '[[ $station1_status == 1 && $station2_status == 143 ]]'
[[ $station1_status == 1 ]] || { show_log "$work/station1.out"; show_log "$work/station1.err"; }
[[ $station2_status == 143 ]] || { show_log "$work/station2.out"; show_log "$work/station2.err"; }

# ---- What Prometheus holds once it has scraped each station's last write ----
# Only a station's last write says it stopped: once Prometheus has that, it has the
# station's final figures.
stopped_seen() { # NAME
    [[ $(query 'qvx_station_running' '"running"' --arg station "$1") == "running 0" ]]
}
# A station's transfers by result, as its log counts them: "RESULT COUNT" lines.
log_counts() { # LOG
    local result
    for result in complete failed stopped; do
        echo "$result $(jq -r .result "$1" | grep -cx "$result" || true)"
    done | LC_ALL=C sort
}
# Milliseconds since the epoch: of the log's latest end, and of a value Prometheus gives.
log_last_end_ms() {
    jq -r '.ended | (.[0:19] + "Z" | fromdateiso8601) * 1000 + (.[20:23] | tonumber)' "$1" |
        sort -n | tail -n 1
}
value_ms() { awk '{ printf "%.0f\n", $NF * 1000 }'; }

compare_station() { # NUMBER NAME FIRMWARE EXPECTED-COUNTS
    local n=$1 name=$2 firmware=$3 expected=$4
    local log=$work/station$n.jsonl
    local -a station=(--arg station "$name")
    check "station $n: Prometheus has its last write (qvx_station_running 0)" \
        wait_until 60 stopped_seen "$name"
    check "station $n: its log counts $(echo $expected)" \
        eval '[[ $(log_counts "$log") == "$expected" ]]'
    diff <(log_counts "$log") <(query 'qvx_station_transfers_total' '.metric.result' "${station[@]}") \
        >"$work/diff$n" || true
    check "station $n: qvx_station_transfers_total by result equals its log, line for line" \
        eval '[[ ! -s $work/diff$n ]]'
    [[ -s $work/diff$n ]] && show_log "$work/diff$n"
    check "station $n: the duration histogram counts as many transfers, by result" eval '
        [[ $(query qvx_station_transfer_duration_seconds_count .metric.result "${station[@]}") == \
            $(log_counts "$log") &&
            $(query "qvx_station_transfer_duration_seconds_bucket{le=\"+Inf\"}" .metric.result \
                "${station[@]}") == $(log_counts "$log") ]]'
    check "station $n: the records sent are the sum of its log's records_sent" eval '
        [[ $(query qvx_station_records_sent_total "\"sent\"" "${station[@]}") == \
            "sent $(jq -s "map(.records_sent) | add" "$log")" ]]'
    check "station $n: the last end is its log's latest ended, to the millisecond" eval '
        [[ $(query qvx_station_last_transfer_end_timestamp_seconds "\"ended\"" "${station[@]}" |
            value_ms) == $(log_last_end_ms "$log") ]]'
    check "station $n: its information names the firmware, its digest and the version" eval '
        [[ $(query qvx_station_info ".metric | [.firmware_file, .firmware_sha256, .version] | join(\" \")" \
            "${station[@]}") == "${firmware##*/} $(sha256sum <"$firmware" | cut -c 1-12) $version 1" ]]'
    check "station $n: nothing programming or waiting once stopped" eval '
        [[ $(query "qvx_station_units_programming + qvx_station_units_waiting" "\"busy\"" \
            "${station[@]}") == "busy 0" ]]'
}
compare_station 1 "$station1_name" "$station1_firmware" $'complete 2\nfailed 2\nstopped 0'
compare_station 2 "$station2_name" "$station2_firmware" $'complete 0\nfailed 1\nstopped 2'
# The collector replaced as the station writes never read half a file.
check "node_exporter read every version of both files whole (no textfile scrape error)" eval '
    [[ $(get --get --data-urlencode "query=max_over_time(node_textfile_scrape_error[1h])" \
        "http://127.0.0.1:$prometheus_port/api/v1/query" | jq -r ".data.result[].value[1]") == 0 ]]'
check "the textfile folder holds the two stations' files alone" eval '
    [[ $(ls "$textfile" | LC_ALL=C sort | tr "\n" " ") == "qvx-station-line3.prom qvx-station-$(printf "\xe5\xbc\xa0\xe4\xbc\x9f").prom " ]]'

if ((failures > 0)); then
    show_log "$work/station1.err"
    show_log "$work/station2.err"
    show_log "$work/prometheus.log"
    show_log "$work/exporter.log"
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
