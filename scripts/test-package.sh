#!/usr/bin/env bash
# The Debian package as a user gets it: builds it (scripts/package.sh),
# checks its file list, installs it with dpkg, runs the installed programs,
# man, the pkg-config and CMake consumers, the bash completion and the Python
# package against the installed files, removes it and checks that nothing of
# it is left.  Needs root (or sudo) for dpkg.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"

deb=$(scripts/package.sh | tail -n 1)
echo "package: $deb ($(du -k "$deb" | cut -f1) kB)"
dpkg-deb -f "$deb" Depends | sed 's/^/depends: /'

# The file list: what the package holds is what packaging/debian/file-list says.
listed=$(mktemp)
work=$(mktemp -d /tmp/kx-package-XXXXXX)
chmod 755 "$work"
cleanup() {
  if dpkg-query -W -f='${Status}' kxloader 2>/dev/null | grep -q 'installed'; then
    $sudo dpkg --purge kxloader >/dev/null || true
  fi
  rm -rf "$listed" "$work"
}
trap cleanup EXIT
# (dpkg-deb -c: permissions, owner, size, date, time, path)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | LC_ALL=C sort >"$listed"
folders=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ { print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | LC_ALL=C sort -r)
if ! diff -u packaging/debian/file-list "$listed"; then
  echo "the package's files differ from packaging/debian/file-list (- expected, + in the package)"
  exit 1
fi

if dpkg-query -W -f='${Status}' kxloader 2>/dev/null | grep -q 'installed'; then
  echo "removing the kxloader package installed before"
  $sudo dpkg --purge kxloader
fi
$sudo dpkg -i "$deb"

kxload --version
man -w kxload
tests/packaging/installed_tree_check.sh /usr "$work/tree"

# The bash completion and the Python package, with nothing from the build tree.
env -u KXLOAD -u KXLOAD_COMPLETION PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/packaging/test_bash_completion.py
cp -r python "$work/python"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
"$work/venv/bin/pip" install --quiet --no-build-isolation --no-index "$work/python"
env -u KXLIB_LIBRARY -u KXBOX -u KXLOAD -u KXLIB_HEADER -u PYTHONPATH PYTHONDONTWRITEBYTECODE=1 \
  "$work/venv/bin/python" -m pytest -q -p no:cacheprovider python/tests
"$work/venv/bin/python" -m kxlib

# Removed, nothing of it is left.
# dpkg -r leaves only the maintainer scripts (for --purge); --purge those too.
$sudo dpkg -r kxloader
status=$(dpkg-query -W -f='${Status}' kxloader 2>/dev/null || true)
[[ $status == "deinstall ok config-files" ]] || { echo "after dpkg -r, kxloader is: $status"; exit 1; }
$sudo dpkg --purge kxloader
status=$(dpkg-query -W -f='${Status}' kxloader 2>/dev/null || true)
[[ -z $status || $status == *not-installed* ]] || { echo "kxloader is still known to dpkg: $status"; exit 1; }
left=$(while read -r path; do [[ -e $path || -L $path ]] && echo "$path"; done <"$listed" || true)
# A folder may stay when another package owns it or something else lies in it.
for folder in $folders; do
  if [[ -d $folder ]] && ! dpkg -S "$folder" >/dev/null 2>&1 && [[ -z $(ls -A "$folder") ]]; then
    left+=$'\n'"$folder/"
  fi
done
left=$(sed '/^$/d' <<<"$left")
[[ -z $left ]] || { echo "left behind after dpkg -r:"; echo "$left"; exit 1; }
hash -r
! command -v kxload >/dev/null || { echo "kxload is still on PATH: $(command -v kxload)"; exit 1; }
[[ -z $(ldconfig -p | grep libkxlib) ]] || { echo "ldconfig still knows libkxlib"; exit 1; }
echo "the package installed, worked and left nothing behind"
