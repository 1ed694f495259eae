#!/usr/bin/env bash
# The scan of a generated 50 MB line file beside `wc -l` on the same file, and the
# scan's peak memory for a 5 MB and a 50 MB file (it must not grow with the file).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake --build "$build" --target scan-benchmark >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_file() { # size in MB, path
    awk -v bytes=$(($1 * 1000000)) 'BEGIN {
        line = ":10010000214601360121470136007EFE09D2190140";
        n = int(bytes / (length(line) + 1));
        for (i = 0; i < n; i++) print line;
        print ":00000001FF";
        print ";PIC18F4550";
    }' >"$2"
}
make_file 5 "$work/small.hex"
make_file 50 "$work/large.hex"

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
best_of_3() { # command...
    local best=""
    for _ in 1 2 3; do
        local s e t
        s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N)
        t=$(echo "$e - $s" | bc -l)
        if [[ -z $best ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
    done
    echo "$best"
}
scan=$(best_of_3 "$build/scan-benchmark" "$work/large.hex")
wc=$(best_of_3 wc -l "$work/large.hex")
printf 'scan of 50 MB line file: %.3f s (block copy included)\n' "$scan"
printf 'wc -l of the same file:  %.3f s\n' "$wc"
printf 'ratio scan / wc -l:      %.1f\n' "$(echo "$scan / $wc" | bc -l)"
printf 'peak memory, 5 MB file:  %s KiB\n' "$(peak_kb "$build/scan-benchmark" "$work/small.hex")"
printf 'peak memory, 50 MB file: %s KiB\n' "$(peak_kb "$build/scan-benchmark" "$work/large.hex")"
