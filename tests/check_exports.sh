#!/usr/bin/env bash
# Checks that the shared library (libkxlib.so, or kxlib.dll) exports exactly
# the public functions declared in KxLib.h, with their plain C names, and
# nothing else.
set -euo pipefail
library=$1
header=$2

# Every declaration line starts with KXLIB_API and names its function before
# the first parenthesis.
public=$(sed -nE 's/^KXLIB_API [^(]*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)\(.*/\1/p' "$header" | sort -u)
if [[ $(head -c 2 "$library") == MZ ]]; then
  # A Windows DLL: the names of its export table.
  objdump=$(command -v x86_64-w64-mingw32-objdump || echo objdump)
  exported=$("$objdump" -p "$library" |
    awk '/^\[Ordinal\/Name Pointer\] Table/ {table = 1; next} table && /^\t\[/ {print $NF; next} table {table = 0}' |
    sort -u)
  defined=""
else
  exported=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort -u)
  defined=$(nm --defined-only "$library" 2>/dev/null | awk '{print $NF}' | sort -u || true)
fi

status=0
extra=$(comm -13 <(echo "$public") <(echo "$exported"))
if [[ -n "$extra" ]]; then
  echo "exported but not public:"; echo "$extra"; status=1
fi
mangled=$(echo "$exported" | grep -E '^_Z' || true)
if [[ -n "$mangled" ]]; then
  echo "mangled names exported:"; echo "$mangled"; status=1
fi
missing=$(comm -23 <(echo "$public") <(echo "$exported"))
for name in $missing; do
  if grep -qx "$name" <<<"$defined"; then
    echo "public but not exported: $name"; status=1
  else
    echo "public but not built into the library: $name"; status=1
  fi
done
[[ $status -eq 0 ]] && echo "$(basename "$library") exports exactly the $(echo "$public" | wc -l) public functions"
exit $status
