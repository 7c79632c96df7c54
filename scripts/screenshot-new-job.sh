#!/usr/bin/env bash
# Takes docs/job-window-new-job.png: the job window's "New from found
# printers…" dialog in a network of its own (the namespace bed of
# tests/netns), where two test printers announce themselves, after its
# browse has listed them and two steps were added from the keyboard. Needs
# root for the namespaces, and xvfb-run, openbox, xdotool and ImageMagick's
# import (scripts/install-deps.sh --with-tests).
#
#   sudo scripts/screenshot-new-job.sh [path/to/quav-jobs] [output folder]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
app=$(realpath "${1:-$root/build/default/src/app-qt/quav-jobs}")
out=${2:-$root/docs}
mkdir -p "$out"
out=$(realpath "$out")
BED_SIM=${BED_SIM:-$(dirname "$app")/../../tools/printer-sim/quav-printer-sim}
[ -x "$BED_SIM" ] || BED_SIM=quav-printer-sim

# shellcheck source=../tests/netns/bed.sh
source "$root/tests/netns/bed.sh"
bed_require_namespaces
bed_start
bed_browser
bed_announcer 11 printer-1 'Halle 2.OG \ Müller' 'ty=QUAV X4' 'UUID=6f1c3a52-0b7e-4c1d-9a3b-2e8f4d5c6b7a'
bed_announcer 12 printer-2 'Lager' 'ty=QUAV X2' 'UUID=0d4e6b1a-93c2-4f5e-8b7a-1c2d3e4f5a6b'
bed_sim 11
bed_sim 12
bed_wait_announced 2

# The window, its display and the picture, all inside the browsing
# namespace, where the only avahi-daemon a client finds is the bed's.
shot=$_bed_dir/shot.sh
cat >"$shot" <<'SHOT'
set -euo pipefail
app=$1 out=$2 work=$3
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME" "$work/line4"
head -c 300000 /dev/urandom > "$work/line4/fw-2.4.bin"
openbox >/dev/null 2>&1 &
wm_pid=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done
cd "$work/line4"
"$app" &
app_pid=$!
trap 'kill "$app_pid" "$wm_pid" 2>/dev/null || true' EXIT
window=$(xdotool search --sync --onlyvisible --name '^QUAV Jobs' | head -n 1)
xdotool windowfocus --sync "$window" key alt+e
dialog=$(xdotool search --sync --onlyvisible --name '^New job from found printers' | head -n 1)
# The browse lasts 3 s.
sleep 4
# A firmware step, its file typed into the open-file dialog, then init.
xdotool windowfocus --sync "$dialog" key alt+a
sleep 1
xdotool type --delay 20 "$work/line4/fw-2.4.bin"
xdotool key Return
sleep 1
xdotool windowfocus --sync "$dialog" key alt+k Down Down Down alt+a
sleep 0.5
xdotool key alt+n ctrl+a
xdotool type --delay 20 "Line 4: firmware 2.4"
sleep 0.5
import -window "$dialog" -frame "$out/job-window-new-job.png"
SHOT
bed_in_browser xvfb-run -a -s "-screen 0 1024x768x24" bash "$shot" "$app" "$out" "$_bed_dir"
echo "wrote $out/job-window-new-job.png"
