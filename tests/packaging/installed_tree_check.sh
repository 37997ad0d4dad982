#!/usr/bin/env bash
# Checks an installed KxLoader under PREFIX (the package's /usr, or any
# prefix of cmake --install): every program and library finds what it needs,
# kxload and kxbox run, the man pages are found, and a C program built with
# pkg-config and a CMake project built with find_package(KxLib) run and list
# the simulated boxes.  As root, the programs are also run as an ordinary user.
#
# usage: installed_tree_check.sh PREFIX WORKDIR
set -euo pipefail
prefix=$(realpath "$1")
work=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

libdir=$(dirname "$(find "$prefix/lib" -name 'libkxlib.so.1' -print -quit)")
[[ -f $libdir/libkxlib.so.1 ]] || { echo "no libkxlib.so.1 under $prefix/lib"; exit 1; }

# Every ELF file installed finds every library it needs, without help.
while IFS= read -r file; do
  if file -b "$file" | grep -q '^ELF' && env -u LD_LIBRARY_PATH ldd "$file" 2>&1 | grep -q 'not found'; then
    fail "$file: $(env -u LD_LIBRARY_PATH ldd "$file" | grep 'not found' | tr -s ' \t' ' ')"
  fi
done < <(find "$prefix/bin" "$libdir" -maxdepth 1 -type f \( -name 'kx*' -o -name 'libkx*' \))

version=$(env -u LD_LIBRARY_PATH "$prefix/bin/kxload" --version) || fail "kxload --version"
[[ $version =~ ^kxload\ [0-9.]+\ \(KxLib\ 1\.61\)$ ]] || fail "kxload --version said '$version'"
env -u LD_LIBRARY_PATH "$prefix/bin/kxbox" --help >/dev/null || fail "kxbox --help"
for program in "$prefix"/bin/kx*; do
  "$here/planted_libraries_check.sh" "$program" || fail "$program loads libraries from its working folder"
done
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups env -u LD_LIBRARY_PATH HOME=/nonexistent)
  "${as_user[@]}" "$prefix/bin/kxload" --version >/dev/null || fail "kxload --version as uid 65534"
  listed=$("${as_user[@]}" KXLIB_USB_DRIVER=sim "$prefix/bin/kxload" list 2>&1) || fail "kxload list as uid 65534"
  grep -q '12AB34CD' <<<"$listed" || fail "kxload list as uid 65534 showed: $listed"
fi

for page in kxload.1 kxbox.1 kxlib.3; do
  [[ -n $(MANPATH="$prefix/share/man" man -w "${page%.*}" 2>/dev/null) ]] || fail "man -w ${page%.*}"
done

# The simulated boxes, as a program of someone else's lists them.
expect_boxes() {
  local output
  output=$(KXLIB_USB_DRIVER=sim env -u LD_LIBRARY_PATH "$1") || { fail "$1 exited $?"; return; }
  grep -q '^usb:0 Tavo Interface 12AB34CD$' <<<"$output" || fail "$1 listed: $output"
}

export PKG_CONFIG_PATH="$libdir/pkgconfig"
read -r -a pc_flags <<<"$(pkg-config --cflags --libs kxlib)" || fail "pkg-config kxlib"
[[ $(pkg-config --modversion kxlib) == 1.61 ]] || fail "pkg-config --modversion kxlib"
cc -std=c11 -Wall -Werror "$here/consumer/list_boxes.c" -o "$work/list_boxes_pc" "${pc_flags[@]}" \
  -Wl,-rpath,"$(pkg-config --variable=libdir kxlib)" && expect_boxes "$work/list_boxes_pc" || fail "pkg-config build"

if cmake -S "$here/consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 &&
    cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1; then
  expect_boxes "$work/cmake/list_boxes"
else
  cat "$work/cmake.log"; fail "find_package(KxLib) build"
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) of the installed tree under $prefix failed"
  exit 1
fi
echo "the installed tree under $prefix runs and serves programs built with pkg-config and CMake"
