#!/usr/bin/env bash
# Builds KxLoader (installing what is missing) and starts it.  Without a real
# box configured (no KXLIB_COM<n> set, no KXLIB_USB_DRIVER chosen) it starts
# the virtual box as well: kxbox on a pseudo-terminal as COM1 and the
# simulated USB driver with its default devices; the box stops with KxLoader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
# Only what starts here: the window, the library with its simulated USB driver,
# and the virtual box.  scripts/test.sh builds the tests and benchmarks.
cmake --build build -j "$(nproc)" --target kxloader kxsimusb kxbox
source scripts/virtual-box.sh
if ! real_box_configured; then
  start_virtual_box build
fi
build/bin/kxloader "$@"
