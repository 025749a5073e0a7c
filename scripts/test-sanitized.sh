#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer: any invalid memory access, leak or undefined
# behaviour fails the test it happens in.
#
#   scripts/test-sanitized.sh
#
# Builds in build-sanitize/ (RelWithDebInfo, no benchmarks) with 2 jobs and
# runs ctest there. Leak detection is on for every test program, the Qt ones
# included; Qt's libraries leave nothing behind that needs suppressing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-sanitize"

bash "$root/scripts/setup.sh"

# The test programs also run while building, when CTest lists their tests.
# Full stacks for leaks: Qt's libraries are built without frame pointers.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLMARA_SANITIZE=ON \
  -DTOLMARA_BUILD_BENCH=OFF
cmake --build "$build" -j2
cd "$build"
ctest --output-on-failure -j2
