#!/usr/bin/env bash
# Builds KxLoader and runs every test twice: a normal build with warnings as
# errors, then the same tests under AddressSanitizer + UndefinedBehaviorSanitizer.
# The tests without a window run a third time under ThreadSanitizer.  The
# library, its simulated driver and kxload are also built for Windows
# (mingw-w64) and their tests run under Wine, against the Linux build's
# virtual box and beside its kxload.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== build (warnings are errors)"
cmake -S . -B build -G Ninja -DKX_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"

echo "== Windows build (mingw-w64, warnings are errors)"
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKX_WERROR=ON \
  -DKX_BUILD_BENCH=OFF -DKX_HOST_BUILD_DIR="$PWD/build" >/dev/null
cmake --build build-windows -j "$jobs"
echo "== Windows tests under Wine"
ctest --test-dir build-windows --output-on-failure -j "$jobs"

echo "== build with AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DKX_WERROR=ON -DKX_SANITIZE=ON -DKX_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
echo "== tests under the sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== build with ThreadSanitizer (no window, no benchmarks)"
cmake -S . -B build-tsan -G Ninja -DKX_WERROR=ON -DKX_SANITIZE=thread -DKX_BUILD_GUI=OFF -DKX_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
echo "== tests under ThreadSanitizer"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs"

echo "== fuzzing the HEX decoder (clang, libFuzzer, ASan+UBSan; 60 s)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKX_WERROR=ON -DKX_FUZZ=ON \
  -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF -DKX_BUILD_GUI=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target hex_decode_fuzz
fuzz_work=$(mktemp -d)
trap 'rm -rf "$fuzz_work"' EXIT
fuzz_log=build-fuzz/hex_decode_fuzz.log
if ! build-fuzz/fuzz/hex_decode_fuzz -max_total_time=60 -timeout=10 -dict=fuzz/hex.dict \
    -artifact_prefix=build-fuzz/ "$fuzz_work" fuzz/corpus >"$fuzz_log" 2>&1; then
  cat "$fuzz_log"
  echo "The HEX decoder failed under the fuzzer; the input that did it is in build-fuzz/."
  exit 1
fi
tail -n 1 "$fuzz_log"
