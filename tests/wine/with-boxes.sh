#!/usr/bin/env bash
# Runs a Windows test program under Wine with a virtual box on COM1 and a
# box that never answers on COM2.
#   with-boxes.sh SOURCE BUILD KXBOX PROGRAM [ARGUMENTS...]
set -euo pipefail
SOURCE=$1 BUILD=$2 KXBOX=$3
shift 3
. "$SOURCE/tests/wine/boxes.sh"

start_box answering
start_box silent --serial 0BADF00D
silence_box "$last_box_pid"
map_port 1 "$answering"
map_port 2 "$silent"
wine_run "$@"
