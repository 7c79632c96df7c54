#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine (run as root,
# or with sudo available). Safe to run again: apt-get skips what is there.
set -euo pipefail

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
$sudo apt-get update -qq
$sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
