#!/usr/bin/env bash
# Checks that every .exe and .dll in a folder imports only DLLs that every
# Windows system has, or one of the folder's own: no C++ runtime, libgcc or
# threads DLL of mingw.
#   check-system-imports.sh FOLDER
set -euo pipefail
folder=$1
objdump=$(command -v x86_64-w64-mingw32-objdump || echo objdump)
system='^(kernel32|user32|advapi32|shell32|ole32|oleaut32|msvcrt|ws2_32|setupapi|bcrypt|ntdll)\.dll$'

status=0
count=0
for file in "$folder"/*.exe "$folder"/*.dll; do
  [[ -e $file ]] || continue
  count=$((count + 1))
  while read -r dll; do
    own=$(find "$folder" -maxdepth 1 -iname "$dll" | head -n 1)
    if [[ -z $own ]] && ! grep -qiE "$system" <<<"$dll"; then
      echo "$(basename "$file") imports $dll"
      status=1
    fi
  done < <("$objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
[[ $count -gt 0 ]] || { echo "no programs in $folder"; exit 1; }
[[ $status -eq 0 ]] && echo "$count programs and DLLs import system DLLs only"
exit $status
