#!/usr/bin/env bash
# Do the tests notice a small wrong change?  Makes each change of the list
# below, one at a time, in the working tree: rebuilds the test program that
# should notice it, runs that program, and puts the file back as it was.
# Prints per change "caught" (a test failed), "SURVIVED" (every test passed),
# or why it could not be tried.  Takes some minutes; it is not part of
# scripts/test.sh.
#
#   scripts/mutation-check.sh [--build-dir DIR] [--list | --check] [NAME...]
#
# DIR is a configured build folder (default build/, as scripts/test.sh makes
# it).  With names, only those changes are tried.  Exit status 0 when every
# change tried was caught, 1 when one survived or could not be tried.
# --check only looks whether each change's text is still in its file, once
# (a test does, so that the list follows the sources).
set -euo pipefail
cd "$(dirname "$0")/.."

# name @ file @ text as it is @ text as changed @ test program @ gtest filter
# The text must occur exactly once in the file.
changes=(
  "block-wait-longer@kxlib/KxDownloadSerial.cpp@kBlockAnswerTimeoutMs = 10000;@kBlockAnswerTimeoutMs = 30000;@slow_tests@*"
  "block-wait-shorter@kxlib/KxDownloadSerial.cpp@kBlockAnswerTimeoutMs = 10000;@kBlockAnswerTimeoutMs = 7600;@slow_tests@*"
  "first-identify-read-short@kxlib/KxSerialLink.cpp@kFirstAttemptReadMs = 1000;@kFirstAttemptReadMs = 200;@slow_tests@*"
  "libusb-short-as-full@kxlib/platform/posix/usb/KxLibusbRequests.cpp@bytes = done > 0 ? static_cast<uint32_t>(done) : 0;@bytes = done >= 0 ? length : 0;@usbfs_tests@*"
  "crc-polynomial@kxlib/KxCrc16.cpp@kPolynomial = 0x1021;@kPolynomial = 0x1221;@kxlib_tests@*"
  "block-repetitions@kxlib/KxDownload.cpp@kBlockRepetitions = 3;@kBlockRepetitions = 4;@kxlib_tests@*"
  "hex-checksum-any-line@image/HexLineDecoder.cpp@if (checksum != expected) {@if (checksum != expected && false) {@image_tests@*"
  "hex-checksum-data-line@image/HexLineDecoder.cpp@|| static_cast<uint8_t>(sum + checksum) != 0)@|| (static_cast<uint8_t>(sum + checksum) != 0 && false))@image_tests@*"
  "fit-end-boundary@image/MemoryBlockFit.cpp@if (imageMax > blocks.*rule.end)@if (imageMax >= blocks.*rule.end)@image_tests@*"
  "usb-reply-one-short@kxlib/KxCommandLink.cpp@bytesReturned >= reply.size()@bytesReturned + 1 >= reply.size()@kxlib_tests@*"
)

build=build
only=()
list=false
check=false
while (($#)); do
  case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    --list) list=true; shift ;;
    --check) check=true; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) only+=("$1"); shift ;;
  esac
done

if $list; then
  for change in "${changes[@]}"; do
    IFS='@' read -r name file _ _ program _ <<<"$change"
    printf '%-28s %-42s %s\n' "$name" "$file" "$program"
  done
  exit 0
fi

if $check; then
  stale=0
  for change in "${changes[@]}"; do
    IFS='@' read -r name file from _ _ _ <<<"$change"
    count=$(FROM="$from" perl -0777 -ne 'my $n = () = /\Q$ENV{FROM}\E/g; print $n' "$file" 2>/dev/null) || count=0
    if [[ $count != 1 ]]; then
      echo "$name: \"$from\" found ${count:-0} times in $file"
      stale=1
    fi
  done
  exit $stale
fi

if [[ ! -f "$build/build.ninja" && ! -f "$build/Makefile" ]]; then
  echo "no configured build in $build/ (run scripts/test.sh, or cmake -S . -B $build)" >&2
  exit 2
fi
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
backup=""
original=""
# Puts the file back with a new time stamp, so that the build takes it up.
restore() {
  if [[ -n "$backup" ]]; then
    cat "$backup" >"$original"
    backup=""
  fi
}
trap 'restore; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

# Replaces the one occurrence of $2 by $3 in file $1; fails unless there is
# exactly one.
replace_once() {
  FROM="$2" TO="$3" perl -0777 -i -pe '
    my $n = () = /\Q$ENV{FROM}\E/g;
    die "found $n times\n" if $n != 1;
    s/\Q$ENV{FROM}\E/$ENV{TO}/;
  ' "$1"
}

# The full names of the tests of program $1 that filter $2 selects.
test_names() {
  "$1" --gtest_filter="$2" --gtest_list_tests |
    awk '/^[^ ]/ { suite = $1; next } { print suite $1 }'
}

# Runs a test program in two halves side by side; 0 when every test passed.
# The halves are given by name, not by GoogleTest's sharding variables, which
# a test that starts its own program again would hand on to that child.
run_tests() {
  local program="$1" filter="$2" log="$3" status=0 pids=() names
  mapfile -t names < <(test_names "$program" "$filter")
  # A program that cannot even list its tests runs as a whole, and fails.
  ((${#names[@]})) || names=("$filter")
  for half in 0 1; do
    local chosen=()
    for ((i = half; i < ${#names[@]}; i += 2)); do chosen+=("${names[i]}"); done
    ((${#chosen[@]})) || continue
    timeout 900 "$program" --gtest_filter="$(IFS=:; echo "${chosen[*]}")" --gtest_brief=1 >"$log.$half" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
  return $status
}

caught=0
survived=0
untried=0
for change in "${changes[@]}"; do
  IFS='@' read -r name file from to program filter <<<"$change"
  if ((${#only[@]})) && [[ ! " ${only[*]} " == *" $name "* ]]; then
    continue
  fi
  log="$work/$name"
  start=$SECONDS
  original="$file"
  backup="$work/original"
  cp "$file" "$backup"
  if ! replace_once "$file" "$from" "$to" 2>"$log.edit"; then
    restore
    printf '%-28s not tried: "%s" %s in %s\n' "$name" "$from" "$(tr -d '\n' <"$log.edit")" "$file"
    untried=$((untried + 1))
    continue
  fi
  if ! cmake --build "$build" --target "$program" -j "$(nproc)" >"$log.build" 2>&1; then
    restore
    printf '%-28s not tried: the changed source does not build:\n' "$name"
    grep -m 3 -E 'error|FAILED' "$log.build" | sed 's/^/    /' || true
    untried=$((untried + 1))
    continue
  fi
  binary=$(find "$build" -name "$program" -type f -perm -u+x | head -n 1)
  if run_tests "$binary" "$filter" "$log"; then
    verdict=SURVIVED
    survived=$((survived + 1))
  else
    verdict="caught in $program"
    caught=$((caught + 1))
  fi
  restore
  printf '%-28s %s  [%ds]\n' "$name" "$verdict" $((SECONDS - start))
  # The tests that noticed, by name.
  grep -h '^\[  FAILED  \] [A-Za-z]' "$log".[01] | sed 's/^\[  FAILED  \] /    /; s/ (.*//; s/, where GetParam.*//' |
    sort -u | awk 'NR <= 6 { print } END { if (NR > 6) printf "    and %d more\n", NR - 6 }' || true
done

# Leave the build matching the restored sources.
touched=$(printf '%s\n' "${changes[@]}" | cut -d'@' -f5 | sort -u)
cmake --build "$build" --target $touched -j "$(nproc)" >/dev/null 2>&1 || true

echo "caught $caught, survived $survived, not tried $untried"
((survived == 0 && untried == 0))
