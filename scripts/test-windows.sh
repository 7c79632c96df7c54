#!/usr/bin/env bash
# Cross-builds the Windows programs and their tests with mingw-w64 and runs
# the tests under Wine, headless: the core, quav, the test printer and the
# Win32 back ends. COM1, LPT1 and a USB printer path are led to a
# pseudo-terminal and files here, so that the tests can check every byte.
# Run as root on Debian 12 (or with sudo available).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/windows
jobs=${JOBS:-2}

# --- what the build and Wine need ------------------------------------------
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
export DEBIAN_FRONTEND=noninteractive
tools=$(missing cmake ninja-build libcli11-dev libtomlplusplus-dev googletest socat g++-mingw-w64-x86-64-posix)
wine_packages=$(missing wine64 wine)
if [ -n "$tools$wine_packages" ]; then
  $sudo apt-get update -qq
  # The posix thread model (std::mutex, std::thread); the win32 flavour must
  # not come along, it would take over the default compiler names.
  [ -n "$tools" ] && $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq $tools
  [ -n "$wine_packages" ] && $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $wine_packages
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

wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX" "$devices"
mkdir -p "$devices"
# Never a pipe on the first Wine command: its services would inherit it.
wineboot -i >"$build/wineboot.log" 2>&1

: >"$devices/lpt1.bin"
: >"$devices/usb-printer.bin"
# COM1 is one end of a pseudo-terminal; what the port sends lands in a file.
socat -u "pty,link=$devices/com1,rawer" "open:$devices/com1-out.bin,creat,trunc" &
pids+=($!)
for _ in $(seq 100); do [ -e "$devices/com1" ] && break; sleep 0.05; done
# Someone must hold the terminal open, or its far end ends when quav closes it.
sleep 100000 <>"$devices/com1" &
pids+=($!)

wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$devices/com1" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v LPT1 /d "$devices/lpt1.bin" /f >/dev/null 2>&1
# The device path of the printer that the tests put into the registry.
ln -s "$devices/usb-printer.bin" \
  "$WINEPREFIX/dosdevices/usb#vid_1a2b&pid_0001#quavtest01#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"
# The port map is read when the server starts.
wineserver -k
wineserver -w

export QUAV_WINE_COM1_TTY=$devices/com1
export QUAV_WINE_COM1_OUT=$devices/com1-out.bin
export QUAV_WINE_LPT1_FILE=$devices/lpt1.bin
export QUAV_WINE_USB_FILE=$devices/usb-printer.bin

# One server for the whole run, or every test program pays for a start.
wineserver -p >"$build/wineserver.log" 2>&1
wine wineboot >/dev/null 2>&1

# --- build and test ---------------------------------------------------------
cd "$root"
cmake --preset windows >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j1 "$@"
