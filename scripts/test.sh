#!/usr/bin/env bash
# Builds KxLoader and runs every test twice: a normal Release build with
# warnings as errors, then the same tests under AddressSanitizer +
# UndefinedBehaviorSanitizer.  The tests without a window run a third time
# under ThreadSanitizer; the HEX reader is fuzzed; the Debian package is
# built from the normal build, installed, used and removed.  The library,
# its simulated driver and kxload are also built for Windows (mingw-w64) and
# their tests run under Wine, against the normal build's virtual box and
# beside its kxload.  Ends with one line that says how many stages passed;
# skipped tests are named with their reasons above it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
stages=0
skipped=$(mktemp)
fuzz_work=$(mktemp -d)
trap 'rm -rf "$skipped" "$fuzz_work"' EXIT

# ctest in build dir $1; its skipped tests are remembered for the summary.
run_tests() {
  local dir=$1 stage=$2
  shift 2
  "$@" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --output-junit ctest-junit.xml
  /usr/bin/python3 scripts/ctest_skipped.py "$dir/ctest-junit.xml" "$stage" | tee -a "$skipped"
  stages=$((stages + 1))
}

echo "== build (Release, as the package is built; warnings are errors)"
cmake -S . -B build -G Ninja -DKX_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKX_BUILD_TESTS=ON -DKX_BUILD_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
stages=$((stages + 1))
echo "== tests"
run_tests build "the tests"

echo "== the Debian package: built from build/, checked, installed, used, removed"
scripts/test-package.sh
stages=$((stages + 1))

echo "== Windows build (mingw-w64, warnings are errors)"
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DKX_WERROR=ON \
  -DKX_BUILD_BENCH=OFF -DKX_HOST_BUILD_DIR="$PWD/build" >/dev/null
cmake --build build-windows -j "$jobs"
stages=$((stages + 1))
echo "== Windows tests under Wine"
run_tests build-windows "the Windows tests under Wine"

echo "== build with AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DKX_WERROR=ON -DKX_SANITIZE=ON -DKX_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
stages=$((stages + 1))
echo "== tests under the sanitizers"
run_tests build-asan "the sanitizer tests" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== build with ThreadSanitizer (no window, no benchmarks)"
cmake -S . -B build-tsan -G Ninja -DKX_WERROR=ON -DKX_SANITIZE=thread -DKX_BUILD_GUI=OFF -DKX_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
stages=$((stages + 1))
echo "== tests under ThreadSanitizer"
run_tests build-tsan "the ThreadSanitizer tests" \
  env TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"

echo "== fuzzing the HEX decoder (clang, libFuzzer, ASan+UBSan; 60 s)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKX_WERROR=ON -DKX_FUZZ=ON \
  -DKX_BUILD_TESTS=OFF -DKX_BUILD_BENCH=OFF -DKX_BUILD_GUI=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target hex_decode_fuzz
fuzz_log=build-fuzz/hex_decode_fuzz.log
if ! build-fuzz/fuzz/hex_decode_fuzz -max_total_time=60 -timeout=10 -dict=fuzz/hex.dict \
    -artifact_prefix=build-fuzz/ "$fuzz_work" fuzz/corpus >"$fuzz_log" 2>&1; then
  cat "$fuzz_log"
  echo "The HEX decoder failed under the fuzzer; the input that did it is in build-fuzz/."
  exit 1
fi
tail -n 1 "$fuzz_log"
stages=$((stages + 1))

echo "== summary"
if [[ -s $skipped ]]; then
  echo "$(wc -l <"$skipped") skipped test(s), reasons above; every other test ran and passed"
else
  echo "no test was skipped"
fi
echo "stages: $stages passed, 0 failed"
