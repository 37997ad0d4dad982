#!/usr/bin/env bash
# Starts a program from a folder that holds a broken file named like each
# library the program loads: it must load its own libraries, never one from
# the folder it was started in.  With arguments, the program is also run
# with them there and must succeed.
#
# usage: planted_libraries_check.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
program=$(realpath "$1")
shift
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
libraries=$(env -u LD_LIBRARY_PATH ldd "$program" | awk '$2 == "=>" {print $1}')
[[ -n $libraries ]] || { echo "ldd found no library of $program"; exit 1; }
for library in $libraries; do
  echo "not a library" >"$folder/$library"
done
cd "$folder"
if ! loaded=$(env -u LD_LIBRARY_PATH LD_TRACE_LOADED_OBJECTS=1 "$program" 2>&1); then
  echo "$program, started in a folder with files named like its libraries:"
  echo "$loaded"
  exit 1
fi
if grep -qF "$folder" <<<"$loaded"; then
  echo "$program loads from the folder it was started in:"
  echo "$loaded"
  exit 1
fi
if [[ $# -gt 0 ]]; then
  env -u LD_LIBRARY_PATH "$program" "$@" >/dev/null
fi
