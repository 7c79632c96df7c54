#!/usr/bin/env bash
# Takes docs/main-window-found-printers.png: the window in a network of its
# own (the namespace bed of tests/netns), where two test printers announce
# themselves, after its browse has listed them at the end of the Connection
# Port list, which is shown open; and the window while it browses
# (main-window-browsing.png). Needs root for the namespaces, and
# xvfb-run, xdotool and ImageMagick's import (scripts/install-deps.sh --with-tests).
#
#   sudo scripts/screenshot-found-printers.sh [path/to/quav-download-tool] [output folder]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
app=$(realpath "${1:-$root/build/default/src/app-qt/quav-download-tool}")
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
bed_announcer 12 printer-2 'Lager' 'ty=QUAV X2'
bed_sim 11
bed_sim 12
bed_wait_announced 2

# The window, its display and the pictures, all inside the browsing
# namespace, where the only avahi-daemon a client finds is the bed's.
shot=$_bed_dir/shot.sh
cat >"$shot" <<'SHOT'
set -euo pipefail
app=$1 out=$2 work=$3
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"
"$app" &
app_pid=$!
trap 'kill "$app_pid" 2>/dev/null || true' EXIT
window=$(xdotool search --sync --onlyvisible --name '^QUAV Download Tool' | head -n 1)
# The browse lasts 3 s; the note says so meanwhile.
sleep 1
import -window "$window" "$out/main-window-browsing.png"
sleep 4
# The list open and scrolled to its end: the designed items first, the two
# found last. The open list is a window of its own, so the picture is the
# screen where the main window is.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" 290 34 click 1
sleep 0.5
xdotool key End
sleep 0.5
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$out/main-window-found-printers.png"
SHOT
bed_in_browser xvfb-run -a -s "-screen 0 800x600x24" bash "$shot" "$app" "$out" "$_bed_dir"
echo "pictures in $out"
