#!/usr/bin/env bash
# Builds the Debian package build/package/kxloader_<version>_<arch>.deb from a
# Release build in build/ (installed under /usr, warnings are errors) and
# checks it with lintian.  Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh

cmake -S . -B build -G Ninja -DKX_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build -j "$(nproc)"
rm -f build/package/kxloader_*.deb
(cd build && cpack -G DEB >cpack.log 2>&1) || { cat build/cpack.log; exit 1; }
deb=$(ls build/package/kxloader_*.deb)

# lintian: errors fail; the warnings that remain are known (README, "Installing").
echo "== lintian $deb" >&2
lintian --tag-display-limit 0 "$deb" >&2 ||
  { echo "lintian found errors in $deb" >&2; exit 1; }
echo "$deb"
