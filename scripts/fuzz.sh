#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang and runs them.
#   bash scripts/fuzz.sh            a short run of each target (what CI runs)
#   bash scripts/fuzz.sh long [N]   the scan for N executions (default 10 million), the
#                                   sysfs device list for N/10, and the station's log and
#                                   report lines for N each; logs in build-fuzz/. What they
#                                   find new is merged into the kept corpus, fuzz/corpus/.
# A target that finds a fault stops with its report and leaves the input that caused
# it as crash-* in the current folder; the script then fails.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh
bash scripts/setup.sh >/dev/null

install_missing_packages "${fuzz_packages[@]}"

mode=${1:-short}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DVELKAR_FUZZ=ON >/dev/null
cmake --build "$dir" --target scan-fuzzer sysfs-fuzzer station-log-fuzzer report-fuzzer

# Seeds: the sample firmware as a line file (first byte even) and as a block file (odd).
corpus=$dir/corpus
mkdir -p "$corpus/scan" "$corpus/sysfs" "$corpus/station-log" "$corpus/report"
{ printf '\0'; head -c 3000 samples/demo.hex; } >"$corpus/scan/seed-line"
{ printf '\1'; head -c 3000 samples/demo.bin; } >"$corpus/scan/seed-block"

# No fill of new memory and a smaller quarantine for freed memory: the fuzzer allocates
# on every execution, and the defaults spend most of its time on page faults.
export ASAN_OPTIONS=${ASAN_OPTIONS:-max_malloc_fill_size=0:quarantine_size_mb=16}

# run TARGET CORPUS LOG [-option...] [SEED_FOLDER...]: what the fuzzer finds goes to
# CORPUS, the first folder; the seed folders are only read.
run() {
    local target=$1 corpusDir=$2 log=$3 options=() seeds=() a
    shift 3
    for a in "$@"; do
        if [[ $a == -* ]]; then options+=("$a"); else seeds+=("$a"); fi
    done
    if ! "$dir/fuzz/$target" -max_len=2048 -print_final_stats=1 "${options[@]}" "$corpusDir" \
        "${seeds[@]}" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "$target: a rule was broken or the program failed; see $log" >&2
        return 1
    fi
    grep -E '^(Done|stat::number_of_executed_units)|cov: ' "$log" | tail -n 2
}

case $mode in
short)
    run scan-fuzzer "$corpus/scan" "$dir/scan-short.log" -max_total_time=20
    run sysfs-fuzzer "$corpus/sysfs" "$dir/sysfs-short.log" -max_total_time=10
    # Seeded with real lines kept in the repository (fuzz/corpus/).
    run station-log-fuzzer "$corpus/station-log" "$dir/station-log-short.log" \
        -max_total_time=10 fuzz/corpus/station-log
    run report-fuzzer "$corpus/report" "$dir/report-short.log" -max_total_time=5 fuzz/corpus/report
    ;;
long)
    runs=${2:-10000000}
    run scan-fuzzer "$corpus/scan" "$dir/scan-long.log" -runs="$runs"
    run sysfs-fuzzer "$corpus/sysfs" "$dir/sysfs-long.log" -runs="$((runs / 10))"
    for target in station-log report; do
        run "$target-fuzzer" "$corpus/$target" "$dir/$target-long.log" -runs="$runs" \
            "fuzz/corpus/$target"
        # The kept corpus grows by the inputs that reach what it did not reach yet.
        "$dir/fuzz/$target-fuzzer" -merge=1 "fuzz/corpus/$target" "$corpus/$target" \
            >"$dir/$target-merge.log" 2>&1
    done
    ;;
*)
    echo "usage: $0 [short | long [executions]]" >&2
    exit 2
    ;;
esac
