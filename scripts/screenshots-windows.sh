#!/usr/bin/env bash
# Takes the pictures of the Windows window in docs/ from the real program
# under Wine on a virtual display: the window as it starts, after a code word,
# in the middle of a firmware send into a slowly read LPT1, and the font
# dialog.
#
#   scripts/screenshots-windows.sh [path/to/quav-download-tool.exe] [output folder]
#
# Needs Wine, fonts-wine, xvfb-run, xdotool and ImageMagick's import, as
# scripts/test-windows.sh installs them, and the Windows build
# (cmake --preset windows && cmake --build --preset windows).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$root/build/windows/src/app-win32/quav-download-tool.exe}
out=${2:-$root/docs}
app=$(realpath "$app")
mkdir -p "$out"
out=$(realpath "$out")

if [ "${QUAV_SCREENSHOTS_ON_DISPLAY:-}" != 1 ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env QUAV_SCREENSHOTS_ON_DISPLAY=1 "$0" "$app" "$out"
fi

work=$(mktemp -d)
reader_pid=""
cleanup() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Never a pipe on the first Wine command: its services would inherit it.
wineboot -i >"$work/wineboot.log" 2>&1
# LPT1 is a named pipe read slowly, so the send lasts long enough to be seen.
mkfifo "$work/lpt1"
wine reg add 'HKLM\Software\Wine\Ports' /v LPT1 /d "$work/lpt1" /f >/dev/null 2>&1
wineserver -k
wineserver -w
head -c 262144 /dev/urandom >"$work/firmware.bin"
(
  exec 3<"$work/lpt1"
  while :; do
    dd bs=4096 count=1 status=none <&3 >/dev/null || true
    sleep 0.1
  done
) &
reader_pid=$!

# A desktop of Wine's own draws the frames and title bars.
wine explorer /desktop=quav,640x480 "$app" >/dev/null 2>&1 &
desktop=$(timeout 60 xdotool search --sync --onlyvisible --name '^quav - Wine desktop$' | head -n 1)
sleep 3
shot() { import -window "$desktop" "$out/$1"; }
keys() { xdotool windowfocus --sync "$desktop"; xdotool key --delay 80 "$@"; }

shot windows-main-window.png
xdotool windowfocus --sync "$desktop"
xdotool type --delay 50 pivrus
sleep 1
shot windows-code-words.png

# To the Connection Port list (past the revealed button and the font button),
# LPT1, and back to "Download Firmware".
keys Tab Tab Tab Down shift+Tab shift+Tab shift+Tab space
# Wine's windows live inside its desktop, out of xdotool's sight: the open
# dialog is given its time.
sleep 3
xdotool type --delay 20 "Z:$(echo "$work/firmware.bin" | tr / '\\')"
xdotool key Return
sleep 3
shot windows-sending.png

# The send ends when the reader has taken it all (about 7 s); then the font
# dialog.
sleep 8
keys Tab Tab space
sleep 3
shot windows-font-dialog.png
echo "pictures in $out"
