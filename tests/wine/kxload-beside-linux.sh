#!/usr/bin/env bash
# kxload.exe under Wine beside the Linux kxload: each runs the same commands
# against a virtual box of its own (fresh, alike), and both must print the
# same, exit with the same status and leave their box alike.  Line ends and
# measured times do not count.
#   kxload-beside-linux.sh SOURCE BUILD KXBOX LINUX_KXLOAD WINDOWS_KXLOAD
set -euo pipefail
SOURCE=$1 BUILD=$2 KXBOX=$3
linux_kxload=$4 windows_kxload=$5
. "$SOURCE/tests/wine/boxes.sh"

work=$(mktemp -d)
trap 'stop_boxes; rm -rf "$work"' EXIT
hex=$SOURCE/tests/image/data/objcopy-program.hex
cp "$hex" "$work/Zähler.hex"  # a file name beyond ASCII

# Linux: its box on a pty named by KXLIB_COM1; no USB, no other ports.
start_box linux_box
start_box windows_box
start_box linux_silent --serial 0BADF00D
silence_box "$last_box_pid"
start_box windows_silent --serial 0BADF00D
silence_box "$last_box_pid"
map_port 1 "$windows_box"
map_port 2 "$windows_silent"

# COM3 and COM4 lead nowhere on either system.
export KXLIB_USB_DRIVER=none
linux() {
  KXLIB_COM1=$linux_box KXLIB_COM2=$linux_silent KXLIB_COM3=/nonexistent/com3 KXLIB_COM4=/nonexistent/com4 \
    "$linux_kxload" "$@"
}
windows() { KXLIB_COM3='\\.\COM93' KXLIB_COM4='\\.\COM94' wine_run "$windows_kxload" "$@"; }

# Times measured by each run, and the paths of ports and files (each system
# spells them its way), are not compared.
normalise() {
  tr -d '\r' | sed -E 's/"(milliseconds|verifyMilliseconds)": [0-9]+/"\1": T/g; s/ in [0-9]+\.[0-9] s$/ in T s/;
    s/"file": "([^"\\]|\\.)*"/"file": F/;
    s/[0-9.]+ kB\/s +[0-9:-]+ left/R kB\/s T left/g; s/^kxload: (COM[0-9]) is .*/kxload: \1 is PATH/'
}

failures=0
# run_both WORDS...: one command on both systems; "{hex}" and "{named}" are
# replaced by the HEX files' paths as each system spells them.
run_both() {
  local -a linux_words=() windows_words=()
  local word
  for word in "$@"; do
    case $word in
      "{hex}") linux_words+=("$hex"); windows_words+=("Z:${hex//\//\\}") ;;
      "{named}") linux_words+=("$work/Zähler.hex"); windows_words+=("Z:${work//\//\\}\\Zähler.hex") ;;
      *) linux_words+=("$word"); windows_words+=("$word") ;;
    esac
  done
  local linux_status=0 windows_status=0
  linux "${linux_words[@]}" >"$work/linux.out" 2>"$work/linux.err" || linux_status=$?
  windows "${windows_words[@]}" >"$work/windows.out" 2>"$work/windows.err" || windows_status=$?
  local stream differs=0
  for stream in out err; do
    if ! diff <(normalise <"$work/linux.$stream") <(normalise <"$work/windows.$stream") >"$work/diff"; then
      echo "kxload $*: standard $stream differs (< Linux, > Windows):"
      cat "$work/diff"
      differs=1
    fi
  done
  if [[ $linux_status != "$windows_status" ]]; then
    echo "kxload $*: exit status $linux_status on Linux, $windows_status on Windows"
    differs=1
  fi
  if [[ $differs == 0 ]]; then
    echo "same: kxload $* (exit $linux_status)"
  else
    failures=$((failures + 1))
  fi
}

run_both info -d COM1 --json
run_both list --json
run_both check "{hex}" --layout 10000,4FFFF,50000,8FFFF,90000,BFFFF --json
run_both download "{hex}" -d COM1 --verify
run_both download "{named}" -d COM1 --block flash1 --verify --json
run_both download "{hex}" -d COM1 --name "Zähler €" --json
run_both info -d COM1
run_both write -d COM1 A0010 5A
run_both read -d COM1 A0000 --json
run_both start -d COM1 flash1
run_both start -d COM1 flash2 --json
run_both stop -d COM1
run_both stop -d COM1
run_both read -d COM1 A0000
run_both info -d COM2
run_both info -d COM3 --json
run_both download -d COM1
run_both download "$work/missing.hex" -d COM1
run_both

# The Windows side also names the system's own COM ports.
windows ports --json >"$work/ports.out"
if ! grep -q '"systemPorts": \[.*"COM1"' "$work/ports.out"; then
  echo "kxload ports --json names no system ports:"; cat "$work/ports.out"
  failures=$((failures + 1))
fi

[[ $failures == 0 ]] || { echo "$failures command(s) differ"; exit 1; }
echo "kxload.exe and kxload agree"
