#!/usr/bin/env bash
# Renders docs/kxloader.png, the picture in the README: the KxLoader window
# connected to the virtual box over COM1, its mnemonics underlined and the
# tooltip of "Read *.hex File" showing, drawn offscreen with DejaVu Sans
# (Debian's fonts-dejavu-core) so it looks the same on every machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)" --target kxloader_screenshot kxsimusb kxbox
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[[ -r "$font" ]] || { echo "Missing $font (package fonts-dejavu-core)." >&2; exit 1; }

# Always the virtual box, whatever this machine has configured.
unset KXLIB_COM1 KXLIB_COM2 KXLIB_COM3 KXLIB_COM4 KXLIB_USB_DRIVER
source scripts/virtual-box.sh
start_virtual_box build
mkdir -p docs
# On a virtual screen of a common desktop's size, where the whole window fits.
QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/screens/1920x1080.json" \
  build/loader/qt/kxloader_screenshot docs/kxloader.png "$font"
echo "Wrote docs/kxloader.png"
