# Virtual boxes of the build machine for the Windows programs under Wine:
# kxbox on a pseudo-terminal, reached as COM<n> through the link
# BUILD/wine-ports/com<n> that the Wine prefix's Ports key names
# (scripts/wine.sh).  Sourced by the test scripts; every box started here
# is stopped when the script ends.
#   KXBOX   the Linux kxbox program
#   BUILD   the Windows build folder

box_pids=()
stop_boxes() {
  local pid
  for pid in "${box_pids[@]}"; do
    kill -CONT "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${box_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  box_pids=()
}
trap stop_boxes EXIT

# start_box VARIABLE [kxbox options...]: starts a box and puts its
# pseudo-terminal's path into VARIABLE.
start_box() {
  local variable=$1 output pid path=""
  shift
  output=$(mktemp)
  "$KXBOX" "$@" >"$output" 2>&1 &
  pid=$!
  box_pids+=("$pid")
  for _ in $(seq 100); do
    path=$(head -n 1 "$output")
    [[ $path == /dev/* ]] && break
    sleep 0.05
  done
  rm -f "$output"
  [[ $path == /dev/* ]] || { echo "kxbox did not start" >&2; return 1; }
  printf -v "$variable" '%s' "$path"
  last_box_pid=$pid
}

# silence_box PID: the box keeps its line open and never answers again.
silence_box() { kill -STOP "$1"; }

# map_port N PATH: COM<n> of the Wine prefix leads to PATH.
map_port() { mkdir -p "$BUILD/wine-ports"; ln -sfn "$2" "$BUILD/wine-ports/com$1"; }

# wine_run PROGRAM [ARGUMENTS...]: the Windows program under Wine.
wine_run() { "$SOURCE/scripts/wine.sh" --build "$BUILD" "$@"; }
