#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/
# and runs the whole suite there; any report fails the test that caused it.
# scripts/sanitize.sh [ctest arguments, e.g. -R odbcdriver]
# With --thread: ThreadSanitizer in build-tsan/, on the ODBC driver's test program (the driver
# reads a long result on a thread of its own while the client's calls go on).
# scripts/sanitize.sh --thread [ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
if [[ ${1:-} == --thread ]]; then
    shift
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZZ_TSAN=ON >/dev/null
    cmake --build build-tsan -j "$jobs" --target odbcdriver_tests
    export TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}"
    cd build-tsan
    exec ctest --output-on-failure -j "$jobs" -L odbcdriver_tests "$@"
fi
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZZ_SANITIZE=ON \
    >/dev/null
cmake --build build-sanitize -j "$jobs"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Leaks are not looked for unless ASAN_OPTIONS asks (detect_leaks=1): Qt 6.4's accessibility
# cache keeps a block of each widget's guard past the program's end.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
cd build-sanitize
ctest --output-on-failure -j "$jobs" "$@"
