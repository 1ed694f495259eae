#!/usr/bin/env bash
# Builds every test program under ThreadSanitizer and under AddressSanitizer with
# UndefinedBehaviorSanitizer, and runs them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh >/dev/null
export QT_QPA_PLATFORM=offscreen
tests="platform_tests discovery_tests firmware_tests programming_tests window_tests cli_tests station_tests"
for sanitizer in thread address; do
    dir=build-$sanitizer
    # One compiler run for many sources (a unity build): these trees are built from scratch
    # for every run, and the Qt and test headers are then read once a batch, not once a
    # file; the ordinary build keeps every source compiling on its own.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKAR_SANITIZE=$sanitizer \
        -DCMAKE_UNITY_BUILD=ON >/dev/null
    cmake --build "$dir" --target $tests
    # Qt's own libraries are not instrumented; their leaks are not ours.
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp" \
        ctest --test-dir "$dir" --output-on-failure -j2 -R "^(${tests// /|})\$"
done
