#!/usr/bin/env bash
# Runs a Windows program of a Windows build under Wine, in that build's own
# Wine prefix (BUILD/wine, made on first use and reused), without a display
# and without fetching Mono or Gecko.  COM1..COM4 of the prefix lead to the
# links BUILD/wine-ports/com1..com4, which the tests (or you) point at a
# virtual box's pseudo-terminal:
#   ln -sfn /dev/pts/3 build-windows/wine-ports/com1
#   scripts/wine.sh build-windows/bin/kxload.exe info -d COM1
#   scripts/wine.sh --build DIR PROGRAM [ARGUMENTS...]   (default build-windows)
set -euo pipefail

build=build-windows
if [[ ${1:-} == --build ]]; then
  build=$2
  shift 2
fi
build=$(cd "$build" && pwd)

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads command lines and file names in the character set of the
# locale: UTF-8, whatever the caller's locale says.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

# The prefix, once: Wine's own set-up, then the ports.  Wine writes its
# dosdevices links from the Ports key when it starts, so the key names the
# links in the build folder, and a test only re-points a link.
make_prefix() {
  [[ -f $WINEPREFIX/.kx-ready ]] && return
  rm -rf "$WINEPREFIX"
  mkdir -p "$build/wine-ports"
  "$wine" wineboot --init >/dev/null 2>&1
  for n in 1 2 3 4; do
    [[ -e $build/wine-ports/com$n || -L $build/wine-ports/com$n ]] || ln -s /dev/null "$build/wine-ports/com$n"
    "$wine" reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$build/wine-ports/com$n" /f >/dev/null 2>&1
  done
  "$wineserver" -w
  touch "$WINEPREFIX/.kx-ready"
}
export -f make_prefix
export build wine wineserver
flock "$build/wine.lock" bash -c make_prefix

exec "$wine" "$@"
