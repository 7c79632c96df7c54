#!/usr/bin/env bash
# The Windows installer clicked through with the keyboard under Wine on a
# virtual display, as a person would, with a picture of every page: welcome,
# licence, PATH, folder, Start menu, components, finish; Finish with "Run QUAV
# Download Tool" ticked must start the window. Then the installer once more
# over the installed copy: "uninstall the old version?" answered Yes and the
# next page cancelled must leave nothing of either copy behind.
#
#   scripts/screenshots-installer.sh INSTALLER.exe [output folder]
#                                        (build/screenshots-installer)
#
# Needs Wine with fonts-wine, Xvfb, xdotool and ImageMagick, as
# scripts/test-windows.sh installs them. Exit 0 when every step worked.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/steps.sh"
installer=$(realpath "$1")
out=${2:-$root/build/screenshots-installer}
mkdir -p "$out"
out=$(realpath "$out")

work=$(mktemp -d "$root/build/screenshots-installer-work.XXXXXX")
pids=()
cleanup() {
  local pid
  wineserver -k >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display installer "$work/display" || exit 1
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
make_prefix() {
  wineserver -k || true
  rm -rf "$WINEPREFIX"
  wineboot -i
  cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Marlett (TrueType)' /d marlett.ttf /f
  wineserver -k
  wineserver -w
}
start_server() {
  wineserver -k || true
  wineserver -w
  wineserver -p
  wine wineboot
}
retry 3 installer-wine-prefix make_prefix
retry 3 installer-wine-server start_server

program_files=$WINEPREFIX/drive_c/Program\ Files/QUAV\ Download\ Tool
title='QUAV Download Tool Setup'
failed=0
problem() { echo "FAILED  $*"; failed=1; }

# setup_window [NOT-ID]: the visible installer window (or message box) other
# than NOT-ID, waiting up to 30 s.
setup_window() {
  local id
  for _ in $(seq 150); do
    for id in $(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null); do
      [ "$id" != "${1:-}" ] && { echo "$id"; return 0; }
    done
    sleep 0.2
  done
  return 1
}
picture() { sleep 1.5; import -window root "$out/installer-$1.png"; }
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key "$2"
}

wine "$installer" >"$QUAV_LOGS/installer-first.log" 2>&1 &
first=$!
window=$(setup_window) || { problem "the installer shows no window"; exit 1; }
for page in welcome licence path folder start-menu components; do
  picture "$page"
  press "$window" Return
done
# The files go in, then the finish page.
sleep 8
picture finish
press "$window" Return
wait "$first" || problem "the installer ended with $?"
if xdotool search --sync --onlyvisible --name '^QUAV Download Tool  [0-9.]*$' >/dev/null 2>&1; then
  picture run
  echo "ok      Finish with \"Run QUAV Download Tool\" starts the window"
else
  problem "Finish with \"Run QUAV Download Tool\" started no window"
fi
wine taskkill /f /im quav-download-tool.exe >/dev/null 2>&1 || true
[ -f "$program_files/Uninstall.exe" ] || problem "the installer installed nothing"

# Once more over the installed copy: Yes to removing it, then Cancel.
wine "$installer" >"$QUAV_LOGS/installer-again.log" 2>&1 &
again=$!
question=$(setup_window) || { problem "no question about the installed copy"; exit 1; }
picture uninstall-question
press "$question" Return
window=$(setup_window "$question") || { problem "no installer window after the question"; exit 1; }
picture after-uninstall
press "$window" Escape
sleep 1
confirm=$(setup_window "$window") && press "$confirm" Return
wait "$again" || true
if [ -e "$program_files" ]; then
  problem "Yes to removing the old copy, then Cancel, left: $(find "$program_files" | tr '\n' ' ')"
else
  echo "ok      Yes to removing the old copy, then Cancel, leaves nothing behind"
fi

echo "pictures in $out"
exit $failed
