#!/usr/bin/env bash
# Installs the Debian packages KxLoader needs to build, test and run, when they
# are missing (non-interactive; uses sudo when not run as root).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev
  libusb-1.0-0-dev umockdev libumockdev-dev
  clang libclang-rt-14-dev
  srecord binutils
  g++-mingw-w64-x86-64-posix googletest wine64
  fonts-dejavu-core
  ccache
  dpkg-dev fakeroot file lintian man-db groff-base bash-completion
  python3 python3-pip python3-setuptools python3-wheel python3-venv python3-pytest
  python3-jsonschema
  socat
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
