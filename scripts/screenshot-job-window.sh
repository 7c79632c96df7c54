#!/usr/bin/env bash
# Takes docs/job-window.png from the real quav-jobs under openbox on a virtual
# display: a job of ten printers on loopback test printers, the window in the
# middle of the run (above) and after it, with the printer nobody listens on
# failed (below).
#
#   scripts/screenshot-job-window.sh [BUILD_DIR] [output folder]
#
# Needs xvfb-run, openbox, xdotool and ImageMagick (scripts/install-deps.sh --with-tests).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/default}")
out=${2:-$root/docs}
mkdir -p "$out"
out=$(realpath "$out")

if [ "${QUAV_SCREENSHOTS_ON_DISPLAY:-}" != 1 ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env QUAV_SCREENSHOTS_ON_DISPLAY=1 "$0" "$build" "$out"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"

openbox >/dev/null 2>&1 &
pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done

head -c $((8 * 1024 * 1024)) /dev/urandom > "$work/fw-2.4.bin"
{
  printf 'version = 1\nname = "Line 3: firmware 2.4"\n[run]\nparallel = 6\n'
  printf '[[file]]\nid = "fw"\npath = "fw-2.4.bin"\nsha256 = "%s"\n' "$(sha256sum "$work/fw-2.4.bin" | cut -d' ' -f1)"
} > "$work/job.toml"
# Nine printers at different paces, as a line's printers are; the tenth
# refuses every connection.
for i in $(seq 9); do
  "$build/tools/printer-sim/quav-printer-sim" --listen 127.0.0.1:0 --rate $((300000 + i * 60000)) \
    > /dev/null 2> "$work/sim$i.err" &
  pids+=($!)
done
until [ "$(grep -l "printer ready on" "$work"/sim*.err 2>/dev/null | wc -l)" -eq 9 ]; do sleep 0.05; done
for i in $(seq 9); do
  printf '[[printer]]\nname = "line3-%02d"\nport = "%s"\n' "$i" "$(sed -n 's/.*printer ready on /tcp:/p' "$work/sim$i.err")"
done >> "$work/job.toml"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[[printer]]\nname = "line3-10"\nport = "tcp:127.0.0.1:%s"\n' "$port" >> "$work/job.toml"
printf '[[step]]\nfirmware = "fw"\n[[step]]\ninit = true\n' >> "$work/job.toml"

"$build/src/app-qt/quav-jobs" "$work/job.toml" --report "$work/report.json" &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^QUAV Jobs' | head -n 1)
until [ -e "$work/report.json" ]; do
  xdotool windowfocus --sync "$window" key alt+s 2>/dev/null || true
  sleep 0.3
done
sleep 6
import -window "$window" "$work/running.png"
until grep -q '"finished": *true' "$work/report.json"; do sleep 0.1; done
sleep 0.5
import -window "$window" "$work/ended.png"
convert "$work/running.png" "$work/ended.png" -background '#808080' -splice 0x8 -append -chop 0x8 "$out/job-window.png"
echo "wrote $out/job-window.png"
