#!/usr/bin/env bash
# Takes the README's picture of the station's live table (docs/station-table.png):
# qvx-flash station on a terminal (tmux) with three simulated controllers at 9600 baud
# and a port that is not there, the pane captured while it programs and drawn in a
# monospace font.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD
build=$root/${BUILD_DIR:-build}
cmake --build "$build" --target qvx-flash simulated-controller >/dev/null

work=$(mktemp -d)
socket=station-picture-$$
controllers=()
finish() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    for pid in "${controllers[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT

await() { # CONDITION...: up to a minute
    for _ in $(seq 600); do "$@" && return 0; sleep 0.1; done
    echo "station_picture.sh: gave up waiting for: $*" >&2
    return 1
}

# 300 records: some seconds at 9600 baud.
{
    echo ';PIC18F4550'
    for ((i = 0; i < 300; i++)); do printf ':10%04X00%032X00\n' $((i * 16)) "$i"; done
    echo ':00000001FF'
} >"$work/main.hex"

ports=()
for i in 1 2 3; do
    mkfifo "$work/requests$i"
    "$build/simulated-controller" pty 9600 <"$work/requests$i" >"$work/replies$i" &
    controllers+=($!)
    exec {request_fd}>"$work/requests$i" # the controller runs until this closes
    await grep -q '^ready ' "$work/replies$i"
    ports+=(--port "$(sed -n 's|^ready /dev/||p' "$work/replies$i")")
done
missing=ttyACM7
while [[ -e /dev/$missing ]]; do missing=ttyACM$((${missing#ttyACM} + 1)); done
ports+=(--port "$missing")

tmux -L "$socket" -f /dev/null new-session -d -x 106 -y 12 -c "$work" \
    env PS1='$ ' PATH="$build:$PATH" TERM=xterm bash --norc --noprofile
pane() { tmux -L "$socket" capture-pane -e -p; }
# Typed once the shell shows its prompt: before, the terminal would echo it above.
prompt() { pane | grep -q '^\$ *$'; }
await prompt
tmux -L "$socket" send-keys "qvx-flash station ${ports[*]} --log station.jsonl main.hex" Enter
# Past half way: rows with a line number, a percentage and a rate.
halfway() { pane | grep -Eq ' (1[5-9][0-9]|2[0-4][0-9]) +[0-9]+ % +[0-9]+ programming'; }
await halfway
# The table has no colours: the pane's text without its escape sequences, trailing blank
# lines dropped.
pane | sed -e 's/\x1b\[[0-9;]*m//g' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' >"$work/pane.txt"

mkdir -p docs
# A label takes "%" for the start of an escape: each is doubled.
convert -background '#1d1f21' -fill '#e0e0e0' -font DejaVu-Sans-Mono -pointsize 15 \
    "label:$(sed 's/%/%%/g' "$work/pane.txt")" -bordercolor '#1d1f21' -border 14 \
    docs/station-table.png
echo "docs/station-table.png"
