#!/usr/bin/env bash
# Builds KxLoader (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [[ ! -x build/loader/qt/kxloader ]]; then
  echo "KxLoader's library and tools are built in build/; the dialog is not part of this build yet."
  exit 0
fi
exec build/loader/qt/kxloader "$@"
