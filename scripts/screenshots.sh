#!/usr/bin/env bash
# Takes the pictures in docs/ from the real program on a virtual display:
# the main window as it starts, after code words, in the middle of a firmware
# send into a slowly read pipe, and after the send.
#
#   scripts/screenshots.sh [path/to/quav-download-tool] [output folder]
#
# Needs xvfb-run, xdotool and ImageMagick's import (scripts/install-deps.sh --with-tests).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
app=${1:-$root/build/default/src/app-qt/quav-download-tool}
out=${2:-$root/docs}
app=$(realpath "$app")
mkdir -p "$out"
out=$(realpath "$out")

if [ "${QUAV_SCREENSHOTS_ON_DISPLAY:-}" != 1 ]; then
  exec xvfb-run -a -s "-screen 0 800x600x24" env QUAV_SCREENSHOTS_ON_DISPLAY=1 "$0" "$app" "$out"
fi

work=$(mktemp -d)
app_pid=""
reader_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# LPT1 goes to a named pipe: a parallel port gets no line settings, so any
# node will do, and a pipe read slowly keeps the send going long enough to
# be seen.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/quav-download-tool"
mkfifo "$work/lpt1"
cat > "$XDG_CONFIG_HOME/quav-download-tool/settings.toml" <<TOML
[ports]
LPT1 = "$work/lpt1"
TOML
head -c 262144 /dev/urandom > "$work/firmware.bin"

# About 40 KiB a second, like a printer busy writing its flash.
(
  exec 3<"$work/lpt1"
  while :; do
    dd bs=4096 count=1 status=none <&3 >> "$work/received.bin" || true
    sleep 0.1
  done
) &
reader_pid=$!

"$app" &
app_pid=$!

window=$(xdotool search --sync --onlyvisible --name '^QUAV Download Tool  1\.6$' | head -n 1)
sleep 1
import -window "$window" "$out/main-window.png"

# The code words are typed on "Download Firmware", which has the focus.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 300 200
xdotool type --delay 60 pivrus
xdotool type --delay 60 fentowlarby
sleep 0.5
import -window "$window" "$out/main-window-code-words.png"

# Connection Port: type LPT1 into the list.
xdotool mousemove --window "$window" 220 34 click 1
xdotool key --delay 60 ctrl+a
xdotool type --delay 60 LPT1
xdotool key Return

# Download Firmware, and the file typed into the open-file dialog.
xdotool mousemove --window "$window" 88 27 click 1
dialog=$(xdotool search --sync --onlyvisible --name '^Open' | head -n 1)
sleep 0.5
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$work/firmware.bin"
xdotool key Return

progress=$(xdotool search --sync --onlyvisible --name '^Progress' | head -n 1)
sleep 2
import -window "$progress" "$out/progress-window.png"
import -window root "$out/sending.png"

# The progress window hides when the send is done.
for _ in $(seq 1 300); do
  xdotool search --onlyvisible --name '^Progress' >/dev/null 2>&1 || break
  sleep 0.1
done
sleep 0.5
import -window "$window" "$out/main-window-after-send.png"

sent=$(stat -c %s "$work/received.bin" 2>/dev/null || echo 0)
echo "pictures in $out; the pipe has taken $sent bytes so far"
