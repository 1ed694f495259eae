#!/usr/bin/env bash
# Builds everything and runs every test headless. At its end, passed or not, it prints
# how long each stage took, so that the next person sees where the time goes.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

stage_names=()
stage_seconds=()
stage_results=()
run_started=$SECONDS

# Runs one stage (a name, then its command), timed; a stage that fails ends the run.
stage() {
    local name=$1 started=$SECONDS status=0
    shift
    "$@" || status=$?
    stage_names+=("$name")
    stage_seconds+=($((SECONDS - started)))
    stage_results+=("$([[ $status -eq 0 ]] && echo passed || echo "FAILED ($status)")")
    return "$status"
}

print_stage_times() {
    local i
    echo
    echo "Stage times:"
    for i in "${!stage_names[@]}"; do
        printf '  %-44s %4d:%02d  %s\n' "${stage_names[$i]}" $((stage_seconds[i] / 60)) \
            $((stage_seconds[i] % 60)) "${stage_results[$i]}"
    done
    printf '  %-44s %4d:%02d\n' "the whole run" $(((SECONDS - run_started) / 60)) \
        $(((SECONDS - run_started) % 60))
}
trap print_stage_times EXIT

stage "set-up, packages and the build" bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
stage "Debian packages" bash scripts/package_test.sh
stage "unit tests (ctest)" ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j2 --timeout 600
stage "sanitizers (thread, address)" bash scripts/sanitize.sh
stage "fuzzing" bash scripts/fuzz.sh
stage "Windows under Wine" bash scripts/windows.sh test
stage "USB test bed (virtual machine)" bash scripts/usb-vm.sh "${BUILD_DIR:-build}"
