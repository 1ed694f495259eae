#!/usr/bin/env bash
# Tests of the Windows programs under Wine, in a fresh Wine prefix under the build
# folder: discovery against USB devices in the registry, scan and block copy against
# the Linux build's, qvx-flash.exe sending to COM5 backed by the simulated controller,
# the window, and the installer. Run by scripts/windows.sh test, after its build.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# Wine as packaged here has no preloader to keep the low addresses a Windows process needs
# free (below): without address randomisation the kernel puts the loader's heap where it
# never takes that place. The script runs itself again so, once: the setting is a flag of
# the process (ADDR_NO_RANDOMIZE, 0x0040000), which every program it starts inherits.
if ((!(0x$(cat /proc/self/personality) & 0x0040000))); then
    exec setarch "$(uname -m)" -R bash "${BASH_SOURCE[0]}" "$@"
fi
root=$PWD
win_dir=$root/${WIN32_BUILD_DIR:-build-win32}
linux_dir=$root/${BUILD_DIR:-build}
. tests/support/intel_hex.sh

# With --repeat GROUP RUNS, only that group of checks, RUNS times over, with a fresh
# prefix every tenth run (or every N, with --fresh-prefix-every N): to catch a check that
# fails only now and then. GROUP is "station" (qvx-flash.exe station on the command line),
# "station-shared-serial" (the station given two units with one serial number, alone) or
# "station-window" (the station's window and its pictures, at 144 then 96 DPI).
repeat_group=
repeat_runs=0
fresh_every=10
while (($# > 0)); do
    case $1 in
    --repeat) repeat_group=${2:-} repeat_runs=${3:-} && shift $(($# < 3 ? $# : 3)) ;;
    --fresh-prefix-every) fresh_every=${2:-} && shift $(($# < 2 ? $# : 2)) ;;
    *) repeat_group=invalid && break ;;
    esac
done
if [[ -n $repeat_group && ! ($repeat_group =~ ^(station|station-shared-serial|station-window)$ &&
    $repeat_runs =~ ^[1-9][0-9]*$ && $fresh_every =~ ^[1-9][0-9]*$) ]]; then
    echo "usage: windows_test.sh [--repeat GROUP RUNS [--fresh-prefix-every N]]" >&2
    exit 2
fi

# The Linux programs the results are compared with, and the controller's front end.
if [[ ! -f $linux_dir/build.ninja ]]; then
    cmake -S . -B "$linux_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
fi
cmake --build "$linux_dir" --target qvx-flash simulated-controller >/dev/null || exit 1

export WINEPREFIX=$win_dir/wineprefix
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export WINEARCH=win64
work=$(mktemp -d)
controller_pid=
second_pid=
xvfb_pid=
finish() {
    [[ -n $controller_pid ]] && kill "$controller_pid" 2>/dev/null
    [[ -n $second_pid ]] && kill "$second_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
[[ -n ${KEEP_WORK:-} ]] || trap finish EXIT

# A screen of our own, before Wine starts: its desktop takes the screen it starts on. Large
# enough for the station's window at 144 DPI, which is wider than 1024 pixels.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 10 display <&3
exec 3<&-
export DISPLAY=:$display

run() { wine "$@" </dev/null; }
fresh_prefix() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    rm -rf "$WINEPREFIX"
    # Wine's services must not inherit our output: they would hold it open.
    setsid wineserver -p </dev/null >/dev/null 2>&1
    setsid wine wineboot -i </dev/null >/dev/null 2>&1
    # Wine has no Segoe UI Symbol, in which the station's tiles draw their states' symbols
    # on Windows: the prefix takes DejaVu Sans, which has them all, in its place.
    run reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI Symbol' /t REG_SZ \
        /d 'DejaVu Sans' /f >/dev/null 2>&1
    echo "Wine prefix ready (${SECONDS}s)"
}
fresh_prefix

passed=0
failed=0
last_failed=false
check() { # NAME CONDITION...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        last_failed=false
        echo "PASS $name (${SECONDS}s)"
    else
        failed=$((failed + 1))
        last_failed=true
        echo "FAIL $name (${SECONDS}s)"
    fi
}
tell_on_failure() { # FILE...: after a check that failed, what the program left in each
    [[ $last_failed == true ]] || return 0
    local file
    for file in "$@"; do
        echo "    ${file##*/}:"
        tail -n 12 "$file" 2>/dev/null | tr -d '\r' | sed 's/^/    | /'
    done
}

# ---- What the checks share: the controllers behind COM5 and COM6, the USB devices ----
# A file larger than the terminal's buffers, so that a held controller really holds.
{
    echo ';PIC18F4550'
    intel_hex_data 1500
    echo ':00000001FF'
} >"$work/large.hex"
# What the controller must receive: every record but the closing one, each ended by LF.
head -n -1 "$work/large.hex" >"$work/large.expected"

start_controller() { # [BAUD] ; sets controller_pid and links COM5 to its terminal
    rm -f "$work/requests" "$work/replies"
    mkfifo "$work/requests"
    "$linux_dir/simulated-controller" pty "$@" <"$work/requests" >"$work/replies" &
    controller_pid=$!
    exec 4>"$work/requests"
    await_reply '^ready '
    ln -sfn "$(sed -n 's/^ready //p' "$work/replies")" "$WINEPREFIX/dosdevices/com5"
}
request() { echo "$1" >&4; }
await_for() { # SECONDS CONDITION...: waits up to SECONDS for it to hold
    local tries=$(($1 * 10))
    shift
    for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.1; done
    return 1
}
await() { await_for 60 "$@"; } # CONDITION...: up to a minute
give_up() { # PID WHAT OUTPUT: ends a program run in the background (PID) that hangs
    echo "    $2; what it last said, and the Wine processes then:"
    tr -d '\r' <"$3" | tail -n 6 | sed 's/^/    | /'
    ps -eo pid,stat,etime,wchan:24,args | grep -E '[.]exe|wineserver' | cut -c 1-150 |
        sed 's/^/    > /'
    local child
    for child in $(ps -o pid= --ppid "$1"); do kill "$child" 2>/dev/null; done
}
await_in() { await grep -qs "$2" "$1"; } # FILE PATTERN: a line that matches
await_reply() { await_in "$work/replies" "$1"; } # PATTERN: the controller's reply
stop_controller() { # what it received goes to $work/received
    request "save $work/received"
    await_reply '^saved '
    exec 4>&-
    wait "$controller_pid"
    controller_pid=
}
send() { # PORT FILE (in the work folder: a path from / would read as a Windows-style option)
    # A send that never ends (a write that cannot be given up) fails its check, not the run.
    (cd "$work" && timeout 180 wine "$win_dir/qvx-flash.exe" send --port "$1" "$2" \
        </dev/null >send.out 2>send.err
        echo $? >send.status)
}
# Wine as packaged here has no preloader to keep the low addresses a Windows process needs
# free. Its loader sits at 0x7d000000 and the kernel starts the loader's heap anywhere in
# the gigabyte above it, so one start in some thousands finds its heap on the place of the
# shared user data (0x7ffe0000) and dies in virtual_alloc_first_teb ("failed to map the
# shared user data: c0000018"). Started by wine, the program ends with exit status 1 and
# says so only with Wine's error messages on; started by CreateProcessW, that call fails
# with error 1359. The script runs without address randomisation (above), which keeps the
# heap off that place; should a start fail so all the same, the checks below name it.
wine_errors="-all,err+all"
wine_start_failed() { # FILE...: whether one holds such a start's failure
    grep -qs -e 'failed to map the shared user data' -e 'cannot be started: error 1359' "$@"
}
# Plugs fake USB devices in and out, as fake-usb-devices.exe does; false, with what it
# (or Wine, starting it) said, when the registry was not written.
fake_devices() {
    WINEDEBUG=$wine_errors wine "$win_dir/fake-usb-devices.exe" "$@" </dev/null >/dev/null \
        2>"$work/fake-devices.err" && return 0
    local status=$?
    echo "    fake-usb-devices.exe $*: exit status $status; what it said:"
    tr -d '\r' <"$work/fake-devices.err" | tail -n 6 | sed 's/^/    | /'
    return "$status"
}
controller_device=("QVX Bootloader" "USB Serial Device (COM5)")
start_second_controller() { # [BAUD]: behind COM6, on its own requests and replies
    rm -f "$work/requests6" "$work/replies6"
    mkfifo "$work/requests6"
    # Not holding the first one's requests: it would never see them end.
    "$linux_dir/simulated-controller" pty "$@" <"$work/requests6" >"$work/replies6" 4>&- &
    second_pid=$!
    exec 5>"$work/requests6"
    await_in "$work/replies6" '^ready '
    ln -sfn "$(sed -n 's/^ready //p' "$work/replies6")" "$WINEPREFIX/dosdevices/com6"
}
stop_second_controller() { # what it received goes to $work/received6
    echo "save $work/received6" >&5
    await_in "$work/replies6" '^saved '
    exec 5>&-
    wait "$second_pid"
    second_pid=
}
# The screen's DPI as Wine takes it, from the user's desktop settings, for programs that
# start after it is set.
set_dpi() { # DPI
    run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -k 2>/dev/null
    # Wine's services again, before a controller's requests are open: they must not
    # inherit them, or the controller would never see them end.
    setsid wineserver -p </dev/null >/dev/null 2>&1
    setsid wine wineboot </dev/null >/dev/null 2>&1
}

# The station on the command line: a fixture of ports, then watching the USB devices.
# The station's figures with what depends on the clock taken out: when the last transfer
# ended, the durations' sums, and which bucket each duration fell in (under Wine a
# transfer's process takes longer to start). What remains must be alike on Windows and
# on Linux: every family, its HELP and TYPE, every label, the counts by result, the
# records sent.
figures_apart_from_times() { # FILE
    sed -E -e 's/^(qvx_station_last_transfer_end_timestamp_seconds\{[^}]*\}) .*/\1 (time)/' \
        -e 's/^(qvx_station_transfer_duration_seconds_sum\{[^}]*\}) .*/\1 (seconds)/' \
        -e 's/^(qvx_station_transfer_duration_seconds_bucket\{[^}]*le="[0-9]+"\}) .*/\1 (count)/' "$1"
}
fixture_station_name="Linie 3 S$(printf '\xc3\xbc')d $(printf '\xe5\xbc\xa0\xe4\xbc\x9f')"
windows_figures="Z$(printf '\xc3\xa4')hler $(printf '\xe5\xbc\xa0\xe4\xbc\x9f') windows.prom"
linux_figures="Z$(printf '\xc3\xa4')hler $(printf '\xe5\xbc\xa0\xe4\xbc\x9f') linux.prom"
station_fixture_check() {
    # A port linked to nothing, whatever the prefix holds; a log of this run's alone.
    rm -f "$WINEPREFIX/dosdevices/com9" "$work"/station.* "$work"/linux-station.* \
        "$work/$windows_figures" "$work/$linux_figures"
    # The station: a fixture of the controller and a missing port, each transfer a process
    # of its own; the missing one fails alone, and the log holds both. The Linux station
    # runs the same fixture beside it, on a controller of its own and a missing port, and
    # keeps its figures as the Windows one does.
    start_controller
    start_second_controller
    (cd "$work" && timeout 180 "$linux_dir/qvx-flash" station \
        --port "$(sed -n 's/^ready //p' "$work/replies6")" --port ttyQVX99 \
        --log linux-station.jsonl --metrics "$linux_figures" \
        --station-name "$fixture_station_name" large.hex </dev/null >linux-station.out \
        2>linux-station.err
        echo $? >linux-station.status) 4>&- 5>&- &
    local linux_pid=$!
    (cd "$work" && timeout 180 wine "$win_dir/qvx-flash.exe" station --port COM5 --port COM9 \
        --log station.jsonl --metrics "$windows_figures" --station-name "$fixture_station_name" \
        large.hex </dev/null >station.out 2>station.err
        echo $? >station.status)
    stop_controller
    wait "$linux_pid"
    stop_second_controller
    check "station: one complete with exact bytes, a missing port failed alone, both logged with the file's SHA-256" eval '
        [[ $(cat "$work/station.status") == 1 ]] &&
        grep -q "^1 complete, 1 failed" "$work/station.out" &&
        cmp "$work/large.expected" "$work/received" &&
        grep -q "\"port\": \"COM5\".*\"result\": \"complete\"" "$work/station.jsonl" &&
        grep -q "\"sha256\": \"$(sha256sum <"$work/large.hex" | cut -d " " -f 1)\"" "$work/station.jsonl" &&
        grep -q "\"port\": \"COM9\".*\"result\": \"failed\", \"message\": \"Could not open port\\\\nError: 2" \
            "$work/station.jsonl"'
    tell_on_failure "$work/station.status" "$work/station.out" "$work/station.err" "$work/station.jsonl"
    check "station --metrics: the Windows station's figures are the Linux station's for the same fixture, apart from times" eval '
        [[ $(cat "$work/linux-station.status") == 1 ]] &&
        grep -q "^1 complete, 1 failed" "$work/linux-station.out" &&
        cmp "$work/large.expected" "$work/received6" &&
        grep -q "^qvx_station_running{station=\"$fixture_station_name\"} 0\$" "$work/$windows_figures" &&
        grep -q "^qvx_station_transfers_total{station=\"$fixture_station_name\",result=\"complete\"} 1\$" \
            "$work/$windows_figures" &&
        grep -q "^qvx_station_records_sent_total{station=\"$fixture_station_name\"} $(grep -o \
            "\"records_sent\": [0-9]*" "$work/station.jsonl" | awk "{ n += \$2 } END { print n }")\$" \
            "$work/$windows_figures" &&
        diff <(figures_apart_from_times "$work/$linux_figures") \
            <(figures_apart_from_times "$work/$windows_figures") >"$work/station.figures-diff" &&
        [[ $(ls -A "$work" | grep -c "[.]partial\$") == 0 ]]'
    tell_on_failure "$work/station.figures-diff" "$work/$windows_figures" "$work/linux-station.status" \
        "$work/linux-station.err"
}
station_watch_check() {
    rm -f "$work"/watch.*
    # The station watching the USB devices: started with none, it programs a controller
    # plugged in while it runs, says a unit it has programmed is already done when it comes
    # back, and programs another unit given the same port name.
    fake_devices
    start_controller
    (cd "$work" && timeout 300 wine "$win_dir/qvx-flash.exe" station --count 2 --log watch.jsonl \
        large.hex </dev/null >watch.out 2>watch.err 4>&-
        echo $? >watch.status) 4>&- &
    watch_pid=$!
    await_in "$work/watch.out" '^Records:'
    fake_devices "${controller_device[@]}"
    await_in "$work/watch.jsonl" '"result": "complete"'
    stop_controller
    mv "$work/received" "$work/received.first"
    fake_devices
    # Unplugged for longer than the station takes to see it gone (two polls of its list).
    sleep 2
    start_controller
    fake_devices "${controller_device[@]}"
    await_in "$work/watch.err" '^COM5 1: already done'
    # Long enough for a transfer to have begun, had the unit been taken for a new one.
    sleep 2
    fake_devices "USB Serial Adapter" "USB Serial Device (COM3)" "${controller_device[@]}"
    wait "$watch_pid"
    stop_controller
    check "station watching USB devices: a unit plugged in is programmed once, another on its port next" eval '
        [[ $(cat "$work/watch.status") == 0 ]] &&
        cmp "$work/large.expected" "$work/received.first" && cmp "$work/large.expected" "$work/received" &&
        grep -q "^COM5 1: already done" "$work/watch.err" &&
        grep -q "^2 complete, 0 failed" "$work/watch.out" &&
        [[ $(wc -l <"$work/watch.jsonl") == 2 ]] &&
        grep -q "\"port\": \"COM5\", \"unit\": \"1\".*\"result\": \"complete\"" "$work/watch.jsonl" &&
        grep -q "\"port\": \"COM5\", \"unit\": \"2\".*\"result\": \"complete\"" "$work/watch.jsonl"'
    tell_on_failure "$work/watch.status" "$work/watch.out" "$work/watch.err" "$work/watch.jsonl"
    fake_devices
}
station_reboot_check() {
    rm -f "$work"/reboot.*
    # A controller reboots after "Programming Complete": back on its USB port within the
    # reboot window, it is shown as done and starts no transfer, even with --again; plugged
    # in again after that, --again programs it again. The window is one that no busy
    # machine outruns between the end and the return (some Wine processes and a pause):
    # the station ends with its count, not with the window.
    usb_port=(--location "Port_#0001.Hub_#0001")
    start_controller
    (cd "$work" && timeout 300 wine "$win_dir/qvx-flash.exe" station --again --count 2 \
        --reboot-window 60 --log reboot.jsonl large.hex </dev/null >reboot.out 2>reboot.err 4>&-
        echo $? >reboot.status) 4>&- &
    reboot_pid=$!
    await_in "$work/reboot.out" '^Records:'
    fake_devices "${usb_port[@]}" "${controller_device[@]}"
    await_in "$work/reboot.jsonl" '"result": "complete"'
    stop_controller
    mv "$work/received" "$work/received.first"
    start_controller
    fake_devices
    sleep 2
    fake_devices "${usb_port[@]}" "${controller_device[@]}"
    await_in "$work/reboot.err" '^COM5 1: already done'
    # Long enough for a transfer to have begun, had the reboot been taken for a plugging in.
    sleep 2
    fake_devices
    sleep 2
    fake_devices "${usb_port[@]}" "${controller_device[@]}"
    wait "$reboot_pid"
    stop_controller
    check "station --again: a reboot is not programmed, a unit plugged in again is" eval '
        [[ $(cat "$work/reboot.status") == 0 ]] &&
        cmp "$work/large.expected" "$work/received.first" && cmp "$work/large.expected" "$work/received" &&
        [[ $(grep -c "already done" "$work/reboot.err") == 1 ]] &&
        [[ $(grep -c "\"unit\": \"1\", \"usb_port\": \"Port_#0001.Hub_#0001\".*\"result\": \"complete\"" \
            "$work/reboot.jsonl") == 2 ]] &&
        [[ $(wc -l <"$work/reboot.jsonl") == 2 ]]'
    tell_on_failure "$work/reboot.status" "$work/reboot.out" "$work/reboot.err" "$work/reboot.jsonl"
    fake_devices
}
station_shared_serial_check() {
    rm -f "$work"/shared.*
    # Two blank controllers with one serial number, at once: each is programmed, and each
    # record says that the serial number is not unique.
    start_controller
    start_second_controller
    local stage=
    # Without its units in the registry the station would wait for them for ever: it is
    # not started, and the check says the units were never there.
    if ! fake_devices --serial BLANK --location "Port_#0001.Hub_#0001" "${controller_device[@]}" \
        --serial BLANK --location "Port_#0002.Hub_#0001" "QVX Bootloader" "USB Serial Device (COM6)"; then
        stage="not started: its two units could not be written to the registry"
        echo "    station with two units of one serial number $stage"
    else
        (cd "$work" && WINEDEBUG=$wine_errors timeout 300 wine "$win_dir/qvx-flash.exe" station \
            --count 2 --log shared.jsonl large.hex </dev/null >shared.out 2>shared.err 4>&- 5>&-
            echo $? >shared.status) 4>&- 5>&- &
        local station_pid=$!
        # Both units are there from the start: the station's second look at the device list
        # starts both transfers. Each then ends, complete, failed or given up after 15 s of
        # silence, and the station with them. A station that has not started both in two
        # minutes, or not ended two minutes after that, hangs: it is not waited out, and what
        # it last said is shown. One that ended before starting both is not waited for.
        started_both_or_ended() {
            test -s "$work/shared.status" || { grep -qs '^COM5 BLANK: programming' "$work/shared.err" &&
                grep -qs '^COM6 BLANK: programming' "$work/shared.err"; }
        }
        if ! await_for 120 started_both_or_ended; then
            stage="did not start both transfers within two minutes"
        elif ! grep -qs '^COM5 BLANK: programming' "$work/shared.err" ||
            ! grep -qs '^COM6 BLANK: programming' "$work/shared.err"; then
            stage="ended before starting both transfers"
        elif ! await_for 120 test -s "$work/shared.status"; then
            stage="did not end within two minutes of starting both transfers"
        fi
        [[ -z $stage ]] || give_up "$station_pid" "station with two units of one serial number $stage" \
            "$work/shared.err"
        wait "$station_pid"
    fi
    stop_controller
    stop_second_controller
    check "station: two units with one serial number are each programmed, each record says so" eval '
        [[ -z $stage && $(cat "$work/shared.status") == 0 ]] &&
        cmp "$work/large.expected" "$work/received" && cmp "$work/large.expected" "$work/received6" &&
        grep -q "\"port\": \"COM5\", \"unit\": \"BLANK\", \"usb_port\": \"Port_#0001.Hub_#0001\".*\"message\": \"The serial number BLANK is not unique: this unit is told apart by its USB port Port_#0001.Hub_#0001.\\\\nProgramming Complete" "$work/shared.jsonl" &&
        grep -q "\"port\": \"COM6\", \"unit\": \"BLANK\", \"usb_port\": \"Port_#0002.Hub_#0001\".*\"message\": \"The serial number BLANK is not unique" "$work/shared.jsonl" &&
        [[ $(wc -l <"$work/shared.jsonl") == 2 ]]'
    tell_on_failure "$work/shared.status" "$work/shared.out" "$work/shared.err" "$work/shared.jsonl"
    if [[ $last_failed == true ]] &&
        wine_start_failed "$work/fake-devices.err" "$work/shared.err" "$work/shared.jsonl"; then
        echo "    Wine could not start one of the programs (see above): a failure of Wine's start" \
            "of a process, not of the station"
    fi
    fake_devices
}
station_checks() {
    station_fixture_check
    station_watch_check
    station_reboot_check
    station_shared_serial_check
}

# The station's window: its station programs what SetupAPI lists: COM5 a controller that
# passes, COM6 one at 2400 baud still programming the large file (some minutes) when Stop is
# pressed, COM9 a port linked to nothing, which fails. Each transfer is a qvx-flash.exe of
# its own.
station_window() { # PICTURE: the window mid-run; its report into $work/station-window
    rm -f "$work/station-window.jsonl" "$work/station-window.release" \
        "$WINEPREFIX/dosdevices/com9"
    start_controller
    start_second_controller 2400
    # Its report goes to a file, as the main window's views' does.
    (cd "$work" && timeout 600 wine "$win_dir/station-window.exe" \
        "$(winepath -w "$win_dir/qvx-flash.exe" 2>/dev/null)" large.hex station-window.jsonl \
        station-window.release </dev/null >station-window.raw 2>&1 4>&- 5>&-
        echo $? >station-window.status) 4>&- 5>&- &
    local station_pid=$!
    # The window is held still from its "picture" line until the release file is made.
    # What X shows of a Wine window lags behind its painting by however long X takes: the
    # picture is taken until the failed tile's yellow frame is in it.
    await_in "$work/station-window.raw" '^picture ' && await picture_taken "$1"
    touch "$work/station-window.release"
    wait "$station_pid"
    tr -d '\r' <"$work/station-window.raw" >"$work/station-window"
    stop_controller
    stop_second_controller
}
# What the station's window left: its test passed at DPI, COM5 got the file exactly, and
# COM6 the start of it, up to where it was stopped.
station_window_ran() { # DPI
    [[ $(cat "$work/station-window.status") == 0 ]] && grep -q "^picture $1\$" "$work/station-window" &&
        cmp "$work/large.expected" "$work/received" && [[ -s $work/received6 ]] &&
        cmp -n "$(stat -c %s "$work/received6")" "$work/large.expected" "$work/received6" &&
        (($(stat -c %s "$work/received6") < $(stat -c %s "$work/large.expected"))) ||
        { cat "$work/station-window" >&2; return 1; }
}
shows_failed_tile() { convert "$1" -format %c histogram:info:- | grep -qi '#FFD600'; }
picture_taken() { # PICTURE: of the station's window, with its failed tile in it
    local window
    # The window by its caption, the one shown: the program has others, hidden.
    for window in $(xwininfo -root -tree | grep ' - Velkar Station": ("station-window.exe"' |
        awk '{print $1}'); do
        if xwininfo -id "$window" | grep -q 'Map State: IsViewable'; then
            import -window "$window" "$1" 2>/dev/null && shows_failed_tile "$1"
            return
        fi
    done
    return 1
}
# The header's large fonts, given to their controls for 96 DPI, 1.5 times as large at 144
# DPI. (The tiles fill what the window leaves them, as many a row as makes each largest, so
# their arrangement may differ between the two: their fonts are made for their height.)
station_in_proportion() {
    local sizes='$1 == "font" { printf "%s/%s", $1, $2; for (i = 3; i <= NF; i++) printf " %s", $i; print "" }'
    join -j 1 <(awk "$sizes" "$work/station-window-96" | sort) <(awk "$sizes" "$work/station-window-144" | sort) | awk '
        { n++; half = (NF - 1) / 2
          for (i = 2; i <= half + 1; i++) { d = $(i + half) - 1.5 * $i; if (d > 1 || d < -1) { bad++; print "out of proportion:", $0 } } }
        END { exit (n < 2 || bad > 0) }'
}
station_window_checks() { # from 144 DPI, then at 96 DPI
    station_window "$pictures/144dpi/station-window.png"
    check "station window at 144 DPI: passed, failed and programming on their tiles; Stop asks, the transfer ends stopped" \
        station_window_ran 144
    cp "$work/station-window" "$work/station-window-144"
    set_dpi 96
    station_window "$pictures/station-window.png"
    check "station window at 96 DPI: passed, failed and programming on their tiles; Stop asks, the transfer ends stopped" \
        station_window_ran 96
    cp "$work/station-window" "$work/station-window-96"
    check "station window at 96 and 144 DPI: pictures of it running, its failed tile in them" eval \
        'shows_failed_tile "$pictures/station-window.png" && shows_failed_tile "$pictures/144dpi/station-window.png"'
    check "station window at 144 DPI: the header's large fonts 1.5 times as large" station_in_proportion
}

if [[ -n $repeat_group ]]; then
    pictures=$work/screenshots
    mkdir -p "$pictures/144dpi"
    failed_runs=0
    for ((repeat = 1; repeat <= repeat_runs; repeat++)); do
        if ((repeat > 1 && (repeat - 1) % fresh_every == 0)); then
            fresh_prefix
        fi
        failed_before=$failed
        echo "---- run $repeat of $repeat_runs ($repeat_group) at $(date -u +%T)"
        case $repeat_group in
        station) station_checks ;;
        station-shared-serial) station_shared_serial_check ;;
        station-window) set_dpi 144 && station_window_checks ;;
        esac
        ((failed > failed_before)) && failed_runs=$((failed_runs + 1))
    done
    echo "windows --repeat $repeat_group: $repeat_runs runs, $failed_runs with a failed check;" \
        "checks $passed passed, $failed failed"
    ((failed == 0))
    exit
fi

# ---- Discovery on SetupAPI (GoogleTest) ----
check "discovery against the registry; the block copy writer, the log renamed or emptied while open, and file names" run "$win_dir/win32-tests.exe" --gtest_brief=1

# ---- Scan and block copy, against the Linux build ----
mkdir -p "$work/fixtures"
cp samples/demo.hex samples/demo.bin "$work/fixtures/"
printf ';PIC18F4550\n:10000000AABBCCDDEEFF00112233445566778899F8\n:00000001FF\n' >"$work/fixtures/lf.hex"
printf ';PIC16F877\r\n:0400000012345678E8\r\nbare\rcr\r\n:00000001FF' >"$work/fixtures/crlf.hex"
{ echo ';PIC18F4550'; printf ':%0100d\n' 0; echo ':00000001FF'; } >"$work/fixtures/toolong.hex"
printf ':00000001FF\n' >"$work/fixtures/noprocessor.hex"
printf ';PIC18F4550\r\n:10000000AABBCCDDEEFF00112233445566778899F9\r\n:00000001FF\r\n' \
    >"$work/fixtures/damaged.hex"
printf ';PIC18F4550\n:10000000AABBCCDDEEFF00112233445566778899F8\n' >"$work/fixtures/cutshort.hex"
for fixture in demo.hex lf.hex crlf.hex toolong.hex noprocessor.hex demo.bin damaged.hex \
    cutshort.hex; do
    rm -rf "$work/linux" "$work/windows"
    cp -r "$work/fixtures" "$work/linux"
    cp -r "$work/fixtures" "$work/windows"
    (cd "$work/linux" && "$linux_dir/qvx-flash" scan "$fixture" >out 2>err; echo $? >status)
    (cd "$work/windows" && run "$win_dir/qvx-flash.exe" scan "$fixture" >out 2>err; echo $? >status)
    same_scan() {
        cmp -s "$work/linux/status" "$work/windows/status" &&
            diff <(grep -v '^Block copy:' "$work/linux/out") \
                <(grep -v '^Block copy:' "$work/windows/out" | tr -d '\r') &&
            diff -r -q "$work/linux" "$work/windows" --exclude=out --exclude=err --exclude=status
    }
    check "scan and block copy of $fixture as on Linux" same_scan
    # A damaged file is refused in the same words, naming the same line.
    if [[ $fixture == damaged.hex || $fixture == cutshort.hex ]]; then
        same_refusal() {
            [[ $(cat "$work/windows/status") == 1 ]] &&
                diff "$work/linux/err" <(tr -d '\r' <"$work/windows/err") &&
                grep -q 'line [0-9]*.*(the file is damaged); the file cannot be sent whole' \
                    "$work/linux/err"
        }
        check "$fixture refused with its line, in the words the Linux build uses" same_refusal
    fi
done


start_controller
send COM5 large.hex
stop_controller
check "send: exact bytes, reported complete" eval '[[ $(cat "$work/send.status") == 0 ]] &&
    grep -q "^Programming Complete: Controller should reboot." "$work/send.out" &&
    cmp "$work/large.expected" "$work/received"'

start_controller
request "hold-after 30000"
# Released two seconds after the hold, as a controller that has caught up.
(await_reply '^held' && sleep 2 && request release) &
releaser_pid=$!
started=$(date +%s%N)
send COM5 large.hex
wait "$releaser_pid"
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
stop_controller
check "send: held by XOFF, goes on after XON, exact bytes" eval '[[ $(cat "$work/send.status") == 0 ]] &&
    ((elapsed_ms >= 2000)) && cmp "$work/large.expected" "$work/received"'

start_controller
request "hold-after 30000"
send COM5 large.hex
stop_controller
received=$(stat -c %s "$work/received")
check "send: a controller that stays held is a failure, no byte sent past the hold" eval '
    [[ $(cat "$work/send.status") == 1 ]] &&
    grep -q "Timeout while sending data from Line:" "$work/send.err" &&
    grep -q "^Programming Failed: Scan for the controller and try again." "$work/send.out" &&
    ((received >= 30000 && received < $(stat -c %s "$work/large.expected")))'

rm -f "$WINEPREFIX/dosdevices/com9"
send COM9 large.hex
check "send: a missing port is a failure" eval '[[ $(cat "$work/send.status") == 1 ]] &&
    grep -q "Could not open port" "$work/send.err" &&
    grep -q "^Programming Failed" "$work/send.out"'

station_checks

# ---- File names in any language: scan, --json, send, and a folder of such a name ----
# Each name as the user gives it; in the prefix it is a file under drive_c.
names=('C:\users\Müller\Documents\firmware\main.hex' 'C:\fw\Übung.hex'
    'C:\users\José\café\résumé.hex' 'C:\users\张伟\固件\main.hex' 'C:\fw\固件.hex'
    'C:\users\😀 Emoji\🔥fw\main.hex' 'C:\FW\PLAIN.HEX' 'C:\users\José\MAIN.HEX')
unix_name() { local inside=${1#C:\\}; echo "$WINEPREFIX/drive_c/${inside//\\//}"; }
json_text() { local escaped=${1//\\/\\\\}; echo "\"$escaped\""; }
mkdir -p "$work/reference"
cp "$work/fixtures/lf.hex" "$work/reference/"
(cd "$work/reference" && "$linux_dir/qvx-flash" scan lf.hex >/dev/null)
head -n -1 "$work/fixtures/lf.hex" >"$work/lf.expected"
scanned() { # NAME: scanned whole, its block copy beside it as the Linux build writes it
    local copy=${1%.*}.bin
    [[ $(cat "$work/name.status") == 0 &&
        $(tr -d '\r' <"$work/name.out") == "Processor: PIC18F4550"$'\n'"Records: 2"$'\n'"Addresses: 0x00000000 to 0x0000000F"$'\n'"Data bytes: 16"$'\n'"Block copy: $copy" ]] &&
        cmp -s "$(unix_name "$copy")" "$work/reference/lf.bin"
}
scanned_as_json() { # NAME
    [[ $(tr -d '\r' <"$work/name.out") == "{\"file\": $(json_text "$1"), \"processor\": \"PIC18F4550\", \"records\": 2, \"block_copy\": $(json_text "${1%.*}.bin"), \"address_first\": 0, \"address_last\": 15, \"data_bytes\": 16, \"sendable\": true, \"problems\": []}" ]]
}
sent_exactly() {
    [[ $(cat "$work/send.status") == 0 ]] && cmp -s "$work/lf.expected" "$work/received"
}
for name in "${names[@]}"; do
    file=$(unix_name "$name")
    mkdir -p "$(dirname "$file")"
    cp "$work/fixtures/lf.hex" "$file"
    (run "$win_dir/qvx-flash.exe" scan "$name" >"$work/name.out" 2>"$work/name.err"; echo $? >"$work/name.status")
    check "scan $name: read whole, its block copy beside it" scanned "$name"
    run "$win_dir/qvx-flash.exe" scan --json "$name" >"$work/name.out" 2>/dev/null
    check "scan --json $name: the names in UTF-8, once" scanned_as_json "$name"
    start_controller
    send COM5 "$name"
    stop_controller
    check "send $name to COM5: exact bytes" sent_exactly
done
# The station's record names the firmware by its SHA-256, whatever the file's name.
start_controller
(cd "$work" && timeout 180 wine "$win_dir/qvx-flash.exe" station --port COM5 --log names.jsonl \
    'C:\users\😀 Emoji\🔥fw\main.hex' </dev/null >names.out 2>names.err
    echo $? >names.status)
stop_controller
check "station with C:\users\😀 Emoji\🔥fw\main.hex: complete, logged with the file's SHA-256" eval '
    [[ $(cat "$work/names.status") == 0 ]] &&
    grep -q "\"result\": \"complete\"" "$work/names.jsonl" &&
    grep -q "\"sha256\": \"$(sha256sum <"$work/fixtures/lf.hex" | cut -d " " -f 1)\"" "$work/names.jsonl"'
folder='C:\users\张伟\固件'
(cd "$(unix_name "$folder")" && run "$win_dir/qvx-flash.exe" scan main.hex >"$work/name.out" 2>"$work/name.err"
    echo $? >"$work/name.status")
check "scan main.hex in $folder" scanned "$folder\\main.hex"
# On a console every character shows: Wine gives a program started from a terminal a
# console on it, which writes in the terminal's encoding (UTF-8 here).
script -qec "wine '$win_dir/qvx-flash.exe' scan 'C:\\fw\\固件.hex' </dev/null" /dev/null >"$work/console.out" 2>&1
check "scan on a console: the name shown as it is" grep -q 'Block copy: C:\\fw\\固件.bin' "$work/console.out"

# ---- Open File's dialog, in a later run, starts in the folder of the file last opened ----
# The system's own dialog keeps that folder per program (ComDlg32\LastVisitedPidlMRU):
# each run below is a new process that opens the loader's dialog and chooses a file.
dialog_run() { # FILE: "started-in FOLDER" and "chosen FILE"
    (cd "$work" && timeout 60 wine "$win_dir/file-dialog-folder.exe" "$1" </dev/null >dialog.out 2>/dev/null)
    tr -d '\r' <"$work/dialog.out"
}
dialog_folders=('C:\users\Müller\Documents\firmware' 'C:\users\张伟\固件' 'C:\users\😀 Emoji\🔥fw')
dialog_remembers() {
    local run previous=
    for run in "${dialog_folders[@]}" "${dialog_folders[0]}"; do
        dialog_run "$run\main.hex" >"$work/dialog.seen"
        [[ $(sed -n 2p "$work/dialog.seen") == "chosen $run\main.hex" ]] || return 1
        [[ -z $previous || $(sed -n 1p "$work/dialog.seen") == "started-in $previous" ]] || return 1
        previous=$run
    done
}
check "Open File in a later run starts in the folder of the file last opened" dialog_remembers

# ---- qvx-flash.exe's options as Windows users meet them ----
run "$win_dir/qvx-flash.exe" list >"$work/list.out" 2>&1
listed_without_controller() {
    [[ $(tr -d '\r' <"$work/list.out") == $'Port: Could not locate a Velkar controller. Please connect one and try again.\nController: not found\nSerial ports: 0' ]]
}
check "list without a controller: the port on its line, then whether found" listed_without_controller
# A device whose words hold terminal commands and a line feed: one row, shown escaped.
# (The system keeps its serial number, in its instance ID, in capitals.)
fake_devices --serial $'S1\e]0;OWNED\a' --location $'1-2\n{"result": "complete"}' \
    $'Unit\e[2J\e[H' "USB Serial Device (COM7)"
run "$win_dir/qvx-flash.exe" list >"$work/list-hostile.out" 2>&1
run "$win_dir/qvx-flash.exe" list --json >"$work/list-hostile.json" 2>&1
fake_devices
listed_escaped() {
    [[ $(tr -d '\r' <"$work/list-hostile.out" | tail -n +3) == "Serial ports: 1
  COM7: Unit\\x1b[2J\\x1b[H  serial S1\\x1b]0;OWNED\\x07  USB port 1-2\\n{\"result\": \"complete\"}" ]] &&
        ! grep -q $'\e' "$work/list-hostile.out" &&
        grep -qF '"product": "Unit\u001b[2J\u001b[H", "controller": false, "serial_number": "S1\u001b]0;OWNED\u0007", "usb_port": "1-2\n{\"result\": \"complete\"}"' \
            "$work/list-hostile.json"
}
check "list: a device's words shown escaped on its one row, exact in --json" listed_escaped
run "$win_dir/qvx-flash.exe" /? >"$work/help.out" 2>&1
check "/? shows the help, which names COM ports" eval 'grep -q "^Usage:" "$work/help.out" &&
    grep -q "COM3" "$work/help.out" && ! grep -q "/dev/\|ttyACM" "$work/help.out"'
cp "$work/fixtures/lf.hex" "$work/lf.hex"
start_controller
(cd "$work" && run "$win_dir/qvx-flash.exe" --quiet send --port COM5 lf.hex >quiet.out 2>quiet.err
    echo $? >quiet.status)
stop_controller
check "--quiet: sends, prints nothing" eval '[[ $(cat "$work/quiet.status") == 0 && ! -s $work/quiet.out &&
    ! -s $work/quiet.err ]] && cmp -s "$work/lf.expected" "$work/received"'
run "$win_dir/qvx-flash.exe" -q scan 'C:\fw\none.hex' >"$work/quiet.out" 2>"$work/quiet.err"
check "-q: errors still said" eval '[[ ! -s $work/quiet.out ]] && grep -q "no such file" "$work/quiet.err"'

# ---- The window, from its template, in its four views ----
# Each view's picture is taken at the X level: under Wine the window draws itself only
# on the screen.
pictures=$win_dir/screenshots
rm -rf "$pictures"
mkdir -p "$pictures"
# The large file at 115200 baud: some seconds of programming, which a terminal's buffer
# cannot shorten, to see the window while it programs; where a user keeps firmware.
sample='C:\users\field\velkar\samples\demo.hex'
mkdir -p "$(dirname "$(unix_name "$sample")")"
cp "$work/large.hex" "$(unix_name "$sample")"
# What X shows of a Wine window lags behind its painting by however long X takes: a view
# is pictured once X shows it drawn (more than 8 colours) and the same as a moment before.
view_pictured() { # PICTURE: of the window-views window, into PICTURE
    local window
    window=$(xwininfo -root -tree | grep '("window-views.exe"' | grep -v '"Default IME"' |
        awk 'NR == 1 {print $1}')
    local next=${1%.png}.next.png
    [[ -n $window ]] && import -window "$window" "$next" 2>/dev/null || return 1
    if [[ -f $1 ]] && (($(identify -format %k "$next") > 8)) &&
        compare -metric AE "$1" "$next" null: 2>/dev/null; then
        rm -f "$next"
        return 0
    fi
    mv "$next" "$1"
    return 1
}
window_views() { # FOLDER: pictures of the views into FOLDER, the report into $work/views
    mkdir -p "$1"
    rm -f "$1"/main-window-*.png "$work"/views.release.*
    start_controller 115200
    # Its report goes to a file, not a pipe: Wine draws nothing for a program whose output
    # is a pipe here. Each view is held still from its report until its picture is taken.
    (cd "$work" && run "$win_dir/window-views.exe" "$sample" views.release >views.raw 2>/dev/null 4>&-) &
    local views_pid=$! taken=0 view
    while kill -0 "$views_pid" 2>/dev/null; do
        if (($(grep -c '^view' "$work/views.raw") > taken)); then
            taken=$((taken + 1))
            view=$(grep '^view' "$work/views.raw" | sed -n "${taken}p" | awk '{print $2}')
            await view_pictured "$1/main-window-$view.png" ||
                echo "    the window's $view view was not pictured whole within a minute"
            touch "$work/views.release.$taken"
        fi
        sleep 0.1
    done
    tr -d '\r' <"$work/views.raw" >"$work/views"
    stop_controller
}
set_dpi 96
window_views "$pictures"
cp "$work/views" "$work/views-96"
check "window: Send to Controller delivers the file's records exactly" cmp "$work/large.expected" "$work/received"
# "view NAME" then the controls: the line of control ID in view NAME.
control() { awk -v v="$1" -v id="$2" '$1 == "view" { view = $2 } view == v && $1 == "control" && $2 == id' "$work/views"; }
shown() { [[ $(control "$1" "$2" | awk '{print $7}') == 1 ]]; }
enabled() { [[ $(control "$1" "$2" | awk '{print $8}') == 1 ]]; }
text() { [[ $(control "$1" "$2" | cut -d ' ' -f 9-) == "$3" ]]; }
drawn() { [[ -f $pictures/main-window-$1.png && $(identify -format %k "$pictures/main-window-$1.png") -gt 8 ]]; }
check "window: the four views drawn and saved" eval 'drawn start && drawn file-chosen && drawn programming && drawn finished'
check "window: the chosen file shown where the user keeps it" text file-chosen 1005 "$sample"
# A screen reader names a control by its window text; the progress bar draws none.
check "window: the progress bar named for screen readers" text start 1000 "Transfer progress"
check "window at start: the controller's port, Send disabled" eval 'text start 1008 COM5 && ! shown start 4 && ! enabled start 3'
check "window with a file chosen: its processor, Send enabled" eval 'text file-chosen 1006 PIC18F4550 && shown file-chosen 1006 && enabled file-chosen 3'
check "window while programming: progress shown, Exit disabled" eval 'shown programming 1000 && ! enabled programming 1003 && [[ $(control programming 1009) == *"Line #: "* ]]'
check "window when finished: complete, Exit enabled" eval 'text finished 1001 "Programming Complete: Controller should reboot." && enabled finished 1003'
# The same controls in the same places as in the Linux build's window (to a pixel).
cmake --build "$linux_dir" --target control-geometry >/dev/null
QT_QPA_PLATFORM=offscreen "$linux_dir/control-geometry" 2>/dev/null | sort >"$work/linux-geometry"
awk '$1 == "view" { view = $2 } view == "start" && $1 == "control" { print $1, $2, $3, $4, $5, $6 }' \
    "$work/views" | sort >"$work/windows-geometry"
same_places() {
    [[ -s $work/linux-geometry ]] && join -j 2 <(sort -k 2 "$work/linux-geometry") \
        <(sort -k 2 "$work/windows-geometry") | awk '
        { n++; for (i = 3; i <= 6; i++) { d = $i - $(i + 5); if (d > 1 || d < -1) bad++ } }
        END { exit (n != 14 || bad > 0) }'
}
check "window: controls placed as in the Linux window" same_places

# ---- The window on a screen of 144 DPI ----
# The same views at 1.5 times the size, every text whole.
set_dpi 144
window_views "$pictures/144dpi"
cp "$work/views" "$work/views-144"
# "view NAME DPI": the DPI the window was laid out at.
laid_out_at() { awk -v dpi="$2" '$1 == "view" { n++; if ($3 != dpi) bad++ } END { exit (n != 5 || bad > 0) }' "$1"; }
check "window at 96 and 144 DPI: laid out at the screen's DPI" eval 'laid_out_at "$work/views-96" 96 && laid_out_at "$work/views-144" 144'
# Every control of every view, its place and size 1.5 times those at 96 DPI, within a
# pixel of rounding.
in_proportion() {
    join -j 1 <(awk '$1 == "view" { v = $2 } $1 == "control" { print v "/" $2, $3, $4, $5, $6 }' "$work/views-96" | sort) \
        <(awk '$1 == "view" { v = $2 } $1 == "control" { print v "/" $2, $3, $4, $5, $6 }' "$work/views-144" | sort) | awk '
        { n++; for (i = 2; i <= 5; i++) { d = $(i + 4) - 1.5 * $i; if (d > 1 || d < -1) { bad++; print "out of proportion:", $0 } } }
        END { exit (n != 70 || bad > 0) }'
}
check "window at 144 DPI: every control 1.5 times its size and place at 96 DPI" in_proportion
# No text cut: each static's and button's text, in its font, fits its control.
texts_whole() { awk '$1 == "view" { v = $2 } $1 == "text" && $3 != 1 { print "cut:", v, $2; bad++ } END { exit bad > 0 }' "$1"; }
check "window at 96 DPI: no text cut in any view" texts_whole "$work/views-96"
check "window at 144 DPI: no text cut in any view" texts_whole "$work/views-144"
larger_pictures() {
    local v
    for v in start file-chosen programming finished file-not-loaded; do
        [[ $(identify -format %w "$pictures/144dpi/main-window-$v.png") -gt \
            $(identify -format %w "$pictures/main-window-$v.png") ]] || return 1
    done
}
check "window at 144 DPI: the five views drawn larger" larger_pictures

# ---- The station's window ----
station_window_checks

# ---- The installer ----
installed="$WINEPREFIX/drive_c/Program Files/Velkar Bootloader"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velkar Bootloader"
run "$win_dir/qvx-bootloader-setup.exe" /S >/dev/null 2>&1
check "installer: programs and Start-menu entries in place" eval '[[ -f "$installed/qvx-bootloader.exe" &&
    -f "$installed/qvx-flash.exe" && -f "$installed/qvx-station.exe" &&
    -f "$menu/Velkar Bootloader.lnk" && -f "$menu/Velkar Station.lnk" &&
    -f "$menu/qvx-flash Command Prompt.lnk" ]]'
# A shortcut keeps its target's name in ANSI or UTF-16 text: without the NULs, both read
# as plain text. It names its own program and not the other window's.
leads_to() { # SHORTCUT PROGRAM
    tr -d '\000' <"$menu/$1.lnk" | grep -aqiF "$2" || return 1
    local other
    for other in qvx-bootloader.exe qvx-station.exe; do
        [[ $other == "$2" ]] && continue
        ! tr -d '\000' <"$menu/$1.lnk" | grep -aqiF "$other" || return 1
    done
}
check "installer: each window's Start-menu entry starts its own program" eval \
    'leads_to "Velkar Bootloader" qvx-bootloader.exe && leads_to "Velkar Station" qvx-station.exe'
check "installer: the installed qvx-flash.exe answers" eval '[[ $(run "C:\\Program Files\\Velkar Bootloader\\qvx-flash.exe" --version 2>/dev/null | tr -d "\r") == "qvx-flash (Velkar Bootloader) 2.1" ]]'
# One version: the uninstall entry's is the one the program reports.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VelkarBootloader'
check "installer: the uninstall entry has the program's version" eval '[[ $(run reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d "\r" | awk "/DisplayVersion/ {print \$NF}") == 2.1 ]]'
# A new command prompt finds qvx-flash by name.
check "installer: qvx-flash is on the PATH" eval '[[ $(run cmd /c "qvx-flash --version" 2>/dev/null | tr -d "\r") == "qvx-flash (Velkar Bootloader) 2.1" ]]'
run "C:\\Program Files\\Velkar Bootloader\\uninstall.exe" /S >/dev/null 2>&1
# The uninstaller runs from a copy of itself and returns at once: what it removes is
# waited for, its registry entry (which goes last) included, up to a minute and a half.
uninstalled() {
    [[ ! -e $installed && ! -e $menu ]] && ! run reg query "$uninstall_key" >/dev/null 2>&1
}
for _ in $(seq 60); do uninstalled && break; sleep 0.5; done
check "uninstaller: removes the programs, both windows' Start-menu entries and the registry entry" uninstalled
path_restored() {
    local path
    path=$(run reg query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /v PATH 2>/dev/null | tr -d '\r')
    [[ $path == *'%SystemRoot%\system32;'* && $path != *'Velkar Bootloader'* ]]
}
check "uninstaller: takes its folder off the PATH, leaves the rest" path_restored

echo "windows: $passed passed, $failed failed"
((failed == 0))
