#!/usr/bin/env bash
# Builds everything and runs every test headless. At its end, passed or not, it prints
# how long each stage took and the processor time it used, so that the next person sees
# where the time goes. The later stages' packages are installed while the build runs.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh

stage_names=()
stage_seconds=()
stage_cpu=()
stage_results=()
run_started=$SECONDS
beside_log_dir=$(mktemp -d)

# The processor seconds used so far by the processes this shell has waited for, into
# the variable named: `times` run in a subshell would see only that subshell's children.
children_cpu_seconds() { # VARIABLE
    times >"$beside_log_dir/times"
    printf -v "$1" '%s' "$(awk 'NR == 2 {
        split($1, user, /[ms]/); split($2, kernel, /[ms]/)
        printf "%d", user[1] * 60 + user[2] + kernel[1] * 60 + kernel[2] }' "$beside_log_dir/times")"
}

record_stage() { # NAME SECONDS CPU STATUS
    stage_names+=("$1")
    stage_seconds+=("$2")
    stage_cpu+=("$3")
    stage_results+=("$([[ $4 -eq 0 ]] && echo passed || echo "FAILED ($4)")")
}

# Runs one stage (a name, then its command), timed; a stage that fails ends the run.
stage() {
    local name=$1 started=$SECONDS cpu_before cpu_after status=0
    children_cpu_seconds cpu_before
    shift
    "$@" || status=$?
    children_cpu_seconds cpu_after
    record_stage "$name" $((SECONDS - started)) $((cpu_after - cpu_before)) "$status"
    return "$status"
}

# Starts a stage beside the ones that follow: its output is kept until finish_beside. It
# runs in a session of its own, so that a run that ends early ends all of it.
declare -A beside_pid beside_started
start_beside() { # NAME COMMAND...
    local name=$1
    shift
    beside_started[$name]=$SECONDS
    setsid /usr/bin/time -f %U+%S -o "$beside_log_dir/$name.cpu" "$@" \
        >"$beside_log_dir/$name.log" 2>&1 &
    beside_pid[$name]=$!
}

# Ends what still runs beside: a stage failed before it was waited for.
end_beside_stages() {
    local pid
    for pid in "${beside_pid[@]}"; do
        pkill -TERM -s "$pid" 2>/dev/null || true
    done
}

# Waits for a stage started beside, shows its output, and ends the run if it failed.
finish_beside() { # NAME
    local name=$1 status=0 cpu
    wait "${beside_pid[$name]}" || status=$?
    unset "beside_pid[$name]"
    cat "$beside_log_dir/$name.log"
    cpu=$(bc <<<"$(tail -n 1 "$beside_log_dir/$name.cpu" 2>/dev/null || echo 0)" 2>/dev/null || echo 0)
    record_stage "$name (beside)" $((SECONDS - beside_started[$name])) "${cpu%.*}" "$status"
    return "$status"
}

print_stage_times() {
    local i
    echo
    echo "Stage times (wall clock, then processor time):"
    for i in "${!stage_names[@]}"; do
        printf '  %-48s %4d:%02d %4d:%02d  %s\n' "${stage_names[$i]}" \
            $((stage_seconds[i] / 60)) $((stage_seconds[i] % 60)) \
            $((stage_cpu[i] / 60)) $((stage_cpu[i] % 60)) "${stage_results[$i]}"
    done
    printf '  %-48s %4d:%02d\n' "the whole run" $(((SECONDS - run_started) / 60)) \
        $(((SECONDS - run_started) % 60))
    rm -rf "$beside_log_dir"
}
trap 'end_beside_stages; print_stage_times' EXIT

later_packages=("${package_test_packages[@]}" "${alert_rules_test_packages[@]}"
    "${log_collector_test_packages[@]}" "${prometheus_test_packages[@]}" "${fuzz_packages[@]}"
    "${windows_packages[@]}" "${windows_test_packages[@]}" "${usb_vm_packages[@]}")
stage "the build's packages" install_missing_packages "${build_packages[@]}"
start_beside "the later stages' packages" bash -c \
    'source scripts/packages.sh && install_missing_packages "$@"' packages "${later_packages[@]}"
stage "the build" bash -c 'bash scripts/setup.sh && bash scripts/usb-vm.sh --build-only'
finish_beside "the later stages' packages"
# The virtual machine takes one core, and its checks wait on the real rate of their USB
# lines much of the time: it runs beside the stages that follow, on what they leave.
start_beside "USB test bed (virtual machine)" bash scripts/usb-vm.sh --no-build "${BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
stage "Debian packages" bash scripts/package_test.sh
stage "unit tests (ctest)" ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j2 --timeout 600
stage "log collector (rsyslog)" bash scripts/log_collector_test.sh
stage "Prometheus (real engine)" bash scripts/prometheus_test.sh
stage "sanitizers (thread, address)" bash scripts/sanitize.sh
stage "fuzzing" bash scripts/fuzz.sh
stage "Windows under Wine" bash scripts/windows.sh test
finish_beside "USB test bed (virtual machine)"
