#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests with mingw-w64 and runs
# the tests under Wine: the core, quav, the test printer, the Win32 back ends
# and the native window, the last on a virtual display (Xvfb). COM1, LPT1 and
# a USB printer path are led to a pseudo-terminal and files here, so that the
# tests can check every byte.
# Run as root on Debian 12 (or with sudo available).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/windows
jobs=${JOBS:-2}

# --- what the build and Wine need ------------------------------------------
source "$root/scripts/lib/steps.sh"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
export DEBIAN_FRONTEND=noninteractive
tools=$(missing cmake ninja-build libcli11-dev libtomlplusplus-dev googletest socat g++-mingw-w64-x86-64-posix \
  xvfb xauth xdotool imagemagick)
# Without Wine's own fonts, captions and title-bar buttons draw as letters.
wine_packages=$(missing wine64 wine fonts-wine)
if [ -n "$tools$wine_packages" ]; then
  step windows-apt-update $sudo apt-get update -q
  # The posix thread model (std::mutex, std::thread); the win32 flavour must
  # not come along, it would take over the default compiler names.
  [ -z "$tools" ] || step windows-apt-install $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q $tools
  [ -z "$wine_packages" ] || step wine-apt-install $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends $wine_packages
fi

# --- a fresh Wine prefix, its ports led to files and a terminal ------------
mkdir -p "$build"
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
devices=$build/wine-devices
pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k >/dev/null 2>&1 || true
}
trap stop EXIT

# A virtual display for the window tests; every Wine process, its desktop
# included, draws there.
start_virtual_display windows "$build/xvfb.display" || exit 1

# Wine's first start on a machine fails now and then (more often right after
# it was installed): the prefix is made again from nothing on each try.
make_prefix() {
  wineserver -k || true
  rm -rf "$WINEPREFIX"
  # Never a pipe on the first Wine command: its services would inherit it.
  wineboot -i
  wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$devices/com1" /f
  wine reg add 'HKLM\Software\Wine\Ports' /v COM12 /d "$devices/com12" /f
  wine reg add 'HKLM\Software\Wine\Ports' /v LPT1 /d "$devices/lpt1.bin" /f
  # The device path of the printer that the tests put into the registry.
  ln -s "$devices/usb-printer.bin" \
    "$WINEPREFIX/dosdevices/usb#vid_1a2b&pid_0001#quavtest01#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"
  # The port map is read when the server starts.
  wineserver -k
  wineserver -w
}

# One server for the whole run, or every test program pays for a start.
start_server() {
  wineserver -k || true
  wineserver -w
  wineserver -p
  wine wineboot
}

rm -rf "$devices"
mkdir -p "$devices"
: >"$devices/lpt1.bin"
: >"$devices/usb-printer.bin"
# A serial port is one end of a pseudo-terminal; what the port sends lands
# in a file: COM1, and COM12 as a USB serial adapter would be numbered.
make_terminal() {
  local name=$1
  socat -u "pty,link=$devices/$name,rawer" "open:$devices/$name-out.bin,creat,trunc" \
    >"$QUAV_LOGS/windows-$name-socat.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -e "$devices/$name" ] && break; sleep 0.05; done
  if [ ! -e "$devices/$name" ]; then
    _quav_show_log "the terminal for $name" "$QUAV_LOGS/windows-$name-socat.log" 1
    exit 1
  fi
  # Someone must hold the terminal open, or its far end ends when quav closes it.
  sleep 100000 <>"$devices/$name" &
  pids+=($!)
}
make_terminal com1
make_terminal com12

retry 3 wine-prefix make_prefix
retry 3 wine-server start_server

export QUAV_WINE_COM1_TTY=$devices/com1
export QUAV_WINE_COM1_OUT=$devices/com1-out.bin
export QUAV_WINE_COM12_OUT=$devices/com12-out.bin
export QUAV_WINE_LPT1_FILE=$devices/lpt1.bin
export QUAV_WINE_USB_FILE=$devices/usb-printer.bin

# --- build and test ---------------------------------------------------------
cd "$root"
step windows-configure cmake --preset windows
step windows-build cmake --build --preset windows -j "$jobs"
ctest --preset windows -j1 "$@"
