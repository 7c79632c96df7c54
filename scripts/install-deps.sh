#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine (run as root,
# or with sudo available). Safe to run again: apt-get skips what is there.
#   install-deps.sh               what building the tool needs
#   install-deps.sh --with-tests  and everything every stage of the test
#                                 command needs, fetched in one go
set -euo pipefail
source "$(dirname "$0")/lib/steps.sh"

packages=(
  build-essential cmake ninja-build pkg-config
  libcli11-dev libtomlplusplus-dev libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev
  libudev-dev libfontconfig-dev
)
test_packages=(
  umockdev libumockdev-dev socat
  xvfb xauth xdotool imagemagick
  fonts-dejavu-core fonts-liberation fonts-wqy-microhei fonts-inconsolata
  # The Windows flavour: cross-built with the posix thread model (std::mutex),
  # tested under Wine. The win32 flavour of the compiler must not come along:
  # it would take over the default compiler names.
  g++-mingw-w64-x86-64-posix wine64 wine googletest
  # The fuzz targets: libFuzzer comes with clang's runtime.
  clang libclang-rt-14-dev
)

want=("${packages[@]}")
[ "${1:-}" = "--with-tests" ] && want+=("${test_packages[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "installing ${missing[*]}"
step apt-update $sudo apt-get update -q
step apt-install $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
