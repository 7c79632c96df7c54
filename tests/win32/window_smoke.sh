#!/bin/sh
# The real quav-download-tool.exe on the display: its window is found by its
# title, "pivrus" typed on "Download Firmware" reveals "Download DL Firmware",
# and a picture is taken.
#   window_smoke.sh WINE APP.exe PROBE.exe SCREENSHOT.png
# Exit 77 (skipped) without a display.
wine=$1 app=$2 probe=$3 shot=$4
[ -n "${DISPLAY:-}" ] || { echo "no display (scripts/test-windows.sh starts Xvfb)"; exit 77; }
title='QUAV Download Tool  1.6'

"$wine" "$app" >/dev/null 2>&1 &
app_pid=$!
trap 'kill $app_pid 2>/dev/null' EXIT

window=$(timeout 60 xdotool search --sync --onlyvisible --name "^QUAV Download Tool  1\\.6\$" | head -n 1)
[ -n "$window" ] || { echo "no window titled '$title'"; exit 1; }

"$wine" "$probe" shown "$title" "Download DL Firmware"
[ $? -eq 1 ] || { echo "'Download DL Firmware' is shown before the code word"; exit 1; }

# Without a window manager the keyboard goes where it is sent.
xdotool windowfocus --sync "$window"
xdotool type --delay 30 pivrus
revealed=1
for _ in 1 2 3 4 5 6 7 8 9 10; do
  "$wine" "$probe" shown "$title" "Download DL Firmware" && { revealed=0; break; }
  sleep 0.5
done
import -window root "$shot"
[ $revealed -eq 0 ] || { echo "'pivrus' did not reveal 'Download DL Firmware'"; exit 1; }

"$wine" "$probe" close "$title"
for _ in $(seq 50); do kill -0 $app_pid 2>/dev/null || break; sleep 0.2; done
echo "window found, code word worked, picture in $shot"
