#!/usr/bin/env bash
# Tests of the Windows programs under Wine, in a fresh Wine prefix under the build
# folder: discovery against USB devices in the registry, scan and block copy against
# the Linux build's, qvx-flash.exe sending to COM5 backed by the simulated controller,
# the window, and the installer. Run by scripts/windows.sh test, after its build.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
win_dir=$root/${WIN32_BUILD_DIR:-build-win32}
linux_dir=$root/${BUILD_DIR:-build}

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
xvfb_pid=
finish() {
    [[ -n $controller_pid ]] && kill "$controller_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
[[ -n ${KEEP_WORK:-} ]] || trap finish EXIT

# A screen of our own, before Wine starts: its desktop takes the screen it starts on.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 10 display <&3
exec 3<&-
export DISPLAY=:$display

# A fresh prefix. Wine's services must not inherit our output: they would hold it open.
rm -rf "$WINEPREFIX"
setsid wineserver -p </dev/null >/dev/null 2>&1
setsid wine wineboot -i </dev/null >/dev/null 2>&1
run() { wine "$@" </dev/null; }
echo "Wine prefix ready (${SECONDS}s)"

passed=0
failed=0
check() { # NAME CONDITION...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "PASS $name (${SECONDS}s)"
    else
        failed=$((failed + 1))
        echo "FAIL $name (${SECONDS}s)"
    fi
}

# ---- Discovery on SetupAPI (GoogleTest) ----
check "discovery against the registry; the block copy writer and file names" run "$win_dir/win32-tests.exe" --gtest_brief=1

# ---- Scan and block copy, against the Linux build ----
mkdir -p "$work/fixtures"
cp samples/demo.hex samples/demo.bin "$work/fixtures/"
printf ';PIC18F4550\n:10000000AABBCCDDEEFF00112233445566778899E8\n:00000001FF\n' >"$work/fixtures/lf.hex"
printf ';PIC16F877\r\n:0400000012345678E4\r\nbare\rcr\r\n:00000001FF' >"$work/fixtures/crlf.hex"
{ echo ';PIC18F4550'; printf ':%0100d\n' 0; echo ':00000001FF'; } >"$work/fixtures/toolong.hex"
printf ':00000001FF\n' >"$work/fixtures/noprocessor.hex"
for fixture in demo.hex lf.hex crlf.hex toolong.hex noprocessor.hex demo.bin; do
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
done

# ---- qvx-flash.exe send to COM5, the simulated controller behind it ----
# A file larger than the terminal's buffers, so that a held controller really holds.
{
    echo ';PIC18F4550'
    for ((i = 0; i < 1500; i++)); do printf ':10%04X00%032X00\n' $((i * 16 % 65536)) "$i"; done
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
await_in() { # FILE PATTERN: waits up to a minute for a line that matches
    for _ in $(seq 600); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
    return 1
}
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

# The station: a fixture of the controller and a missing port, each transfer a process of
# its own; the missing one fails alone, and the log holds both.
start_controller
(cd "$work" && timeout 180 wine "$win_dir/qvx-flash.exe" station --port COM5 --port COM9 \
    --log station.jsonl large.hex </dev/null >station.out 2>station.err
    echo $? >station.status)
stop_controller
check "station: one complete with exact bytes, a missing port failed alone, both logged" eval '
    [[ $(cat "$work/station.status") == 1 ]] &&
    grep -q "^1 complete, 1 failed" "$work/station.out" &&
    cmp "$work/large.expected" "$work/received" &&
    grep -q "\"port\": \"COM5\".*\"result\": \"complete\"" "$work/station.jsonl" &&
    grep -q "\"port\": \"COM9\".*\"result\": \"failed\", \"message\": \"Could not open port\\\\nError: 2" \
        "$work/station.jsonl"'

# The station watching the USB devices: started with none, it programs a controller
# plugged in while it runs, says a unit it has programmed is already done when it comes
# back, and programs another unit given the same port name.
fake_devices() { run "$win_dir/fake-usb-devices.exe" "$@" >/dev/null 2>&1; }
controller_device=("QVX Bootloader" "USB Serial Device (COM5)")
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
fake_devices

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
        $(tr -d '\r' <"$work/name.out") == "Processor: PIC18F4550"$'\n'"Records: 2"$'\n'"Block copy: $copy" ]] &&
        cmp -s "$(unix_name "$copy")" "$work/reference/lf.bin"
}
scanned_as_json() { # NAME
    [[ $(tr -d '\r' <"$work/name.out") == "{\"file\": $(json_text "$1"), \"processor\": \"PIC18F4550\", \"records\": 2, \"block_copy\": $(json_text "${1%.*}.bin"), \"sendable\": true}" ]]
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
folder='C:\users\张伟\固件'
(cd "$(unix_name "$folder")" && run "$win_dir/qvx-flash.exe" scan main.hex >"$work/name.out" 2>"$work/name.err"
    echo $? >"$work/name.status")
check "scan main.hex in $folder" scanned "$folder\\main.hex"
# On a console every character shows: Wine gives a program started from a terminal a
# console on it, which writes in the terminal's encoding (UTF-8 here).
script -qec "wine '$win_dir/qvx-flash.exe' scan 'C:\\fw\\固件.hex' </dev/null" /dev/null >"$work/console.out" 2>&1
check "scan on a console: the name shown as it is" grep -q 'Block copy: C:\\fw\\固件.bin' "$work/console.out"

# ---- qvx-flash.exe's options as Windows users meet them ----
run "$win_dir/qvx-flash.exe" list >"$work/list.out" 2>&1
listed_without_controller() {
    [[ $(tr -d '\r' <"$work/list.out") == $'Port: Could not locate a Velkar controller. Please connect one and try again.\nController: not found\nSerial ports: 0' ]]
}
check "list without a controller: the port on its line, then whether found" listed_without_controller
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
# cannot shorten, to see the window while it programs.
start_controller 115200
# Its report goes to a file, not a pipe: Wine draws nothing for a program whose output
# is a pipe here. A picture is taken as each view's report appears.
(cd "$work" && run "$win_dir/window-views.exe" large.hex 2500 >views.raw 2>/dev/null) &
views_pid=$!
taken=0
while kill -0 "$views_pid" 2>/dev/null; do
    reported=$(grep -c '^view' "$work/views.raw")
    if ((reported > taken)); then
        taken=$reported
        view=$(grep '^view' "$work/views.raw" | sed -n "${taken}p" | tr -d '\r')
        sleep 0.5
        window=$(xwininfo -root -tree | grep '("window-views.exe"' | grep -v '"Default IME"' |
            awk 'NR == 1 {print $1}')
        import -window "${window:-root}" "$pictures/main-window-${view#view }.png"
    fi
    sleep 0.1
done
tr -d '\r' <"$work/views.raw" >"$work/views"
stop_controller
check "window: Send to Controller delivers the file's records exactly" cmp "$work/large.expected" "$work/received"
# "view NAME" then the controls: the line of control ID in view NAME.
control() { awk -v v="$1" -v id="$2" '$1 == "view" { view = $2 } view == v && $1 == "control" && $2 == id' "$work/views"; }
shown() { [[ $(control "$1" "$2" | awk '{print $7}') == 1 ]]; }
enabled() { [[ $(control "$1" "$2" | awk '{print $8}') == 1 ]]; }
text() { [[ $(control "$1" "$2" | cut -d ' ' -f 9-) == "$3" ]]; }
drawn() { [[ -f $pictures/main-window-$1.png && $(identify -format %k "$pictures/main-window-$1.png") -gt 8 ]]; }
check "window: the four views drawn and saved" eval 'drawn start && drawn file-chosen && drawn programming && drawn finished'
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

# ---- The installer ----
installed="$WINEPREFIX/drive_c/Program Files/Velkar Bootloader"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velkar Bootloader"
run "$win_dir/qvx-bootloader-setup.exe" /S >/dev/null 2>&1
check "installer: programs and Start-menu entries in place" eval '[[ -f "$installed/qvx-bootloader.exe" &&
    -f "$installed/qvx-flash.exe" && -f "$menu/Velkar Bootloader.lnk" &&
    -f "$menu/qvx-flash Command Prompt.lnk" ]]'
check "installer: the installed qvx-flash.exe answers" eval '[[ $(run "C:\\Program Files\\Velkar Bootloader\\qvx-flash.exe" --version 2>/dev/null | tr -d "\r") == "qvx-flash (Velkar Bootloader) 2.1" ]]'
# One version: the uninstall entry's is the one the program reports.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VelkarBootloader'
check "installer: the uninstall entry has the program's version" eval '[[ $(run reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d "\r" | awk "/DisplayVersion/ {print \$NF}") == 2.1 ]]'
# A new command prompt finds qvx-flash by name.
check "installer: qvx-flash is on the PATH" eval '[[ $(run cmd /c "qvx-flash --version" 2>/dev/null | tr -d "\r") == "qvx-flash (Velkar Bootloader) 2.1" ]]'
run "C:\\Program Files\\Velkar Bootloader\\uninstall.exe" /S >/dev/null 2>&1
# The uninstaller runs from a copy of itself and returns at once.
for _ in $(seq 60); do [[ -e $installed || -e $menu ]] || break; sleep 0.5; done
check "uninstaller: removes programs, Start-menu entry and registry entry" eval '[[ ! -e "$installed" && ! -e "$menu" ]] &&
    ! run reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VelkarBootloader" >/dev/null 2>&1'
path_restored() {
    local path
    path=$(run reg query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /v PATH 2>/dev/null | tr -d '\r')
    [[ $path == *'%SystemRoot%\system32;'* && $path != *'Velkar Bootloader'* ]]
}
check "uninstaller: takes its folder off the PATH, leaves the rest" path_restored

echo "windows: $passed passed, $failed failed"
((failed == 0))
