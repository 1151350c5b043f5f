#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test twice: a plain build, and one
# with AddressSanitizer and UndefinedBehaviorSanitizer; then the Windows deliverables
# (scripts/windows.sh; KESTRUM_WINDOWS=0 skips them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
ctest --test-dir "$root/build" -j"$jobs" --output-on-failure
"$root/scripts/build.sh" "$root/build-asan" -DKESTRUM_SANITIZE=ON -DKESTRUM_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" -j"$jobs" --output-on-failure
if [[ "${KESTRUM_WINDOWS:-1}" == 1 ]]; then
  "$root/scripts/windows.sh" "$root/build"
fi
