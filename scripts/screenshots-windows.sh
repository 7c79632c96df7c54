#!/usr/bin/env bash
# Pictures of the Windows window under Wine, as its in-process tests drive
# it: the window as it starts, after a code word, in the middle of a send
# (and once the printer has taken nothing for a while), and the font dialog
# (also with a font installed for one user).
# The tests draw the screen where their windows stand into BMP files; Wine
# runs them in a desktop of its own on a virtual display, so that frames and
# title bars are drawn, and ImageMagick turns the files into PNG.
#
#   scripts/screenshots-windows.sh [output folder]   (build/screenshots-windows)
#
# Needs the Windows build (cmake --preset windows && cmake --build --preset
# windows), Wine with fonts-wine and Xvfb, as scripts/test-windows.sh installs
# them; installs ImageMagick when it is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/steps.sh"
tests=$root/build/windows/tests/win32/quav_win32_window_tests.exe
out=${1:-$root/build/screenshots-windows}
mkdir -p "$out"
out=$(realpath "$out")
if [ ! -e "$tests" ]; then
  echo "no $tests: build the windows preset first" >&2
  exit 1
fi

if ! command -v convert >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  step screenshots-apt-update $sudo apt-get update -q
  step screenshots-apt-install $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends imagemagick
fi

work=$(mktemp -d "$root/build/screenshots-windows-work.XXXXXX")
pids=()
cleanup() {
  local pid
  wineserver -k >/dev/null 2>&1 || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display screenshots "$work/display" || exit 1

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A fresh prefix: LPT1 led to a file the tests read back, and every program
# in one desktop of Wine's own, which draws the windows' frames.
make_prefix() {
  wineserver -k || true
  rm -rf "$WINEPREFIX"
  # Never a pipe on the first Wine command: its services would inherit it.
  wineboot -i
  wine reg add 'HKLM\Software\Wine\Ports' /v LPT1 /d "$work/lpt1.bin" /f
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f
  # The title bars' buttons are letters of the Marlett font: without it they
  # show as "0 1 r".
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
: >"$work/lpt1.bin"
retry 3 screenshots-wine-prefix make_prefix
retry 3 screenshots-wine-server start_server

windows_path() { echo "Z:${1//\//\\}"; }
rm -f "$out"/windows-*.bmp
export QUAV_WINE_LPT1_FILE=$work/lpt1.bin
export QUAV_WINDOW_PICTURES=$(windows_path "$out")
step screenshots-windows-tests wine "$tests" \
  --gtest_filter='Win32Window.OpensAsDesigned:Win32Window.CodeWordsRevealTheHiddenButtons:Win32Window.FontChosen*:Win32Window.FontDialogColumns*:Win32Window.WaitingWords*'

missing=0
for name in windows-main-window windows-code-words windows-sending windows-waiting windows-font-dialog \
  windows-font-dialog-user-font; do
  if [ ! -s "$out/$name.bmp" ]; then
    echo "no picture $name.bmp was taken" >&2
    missing=1
    continue
  fi
  convert "$out/$name.bmp" "$out/$name.png"
  rm -f "$out/$name.bmp"
done
[ $missing -eq 0 ] || { _quav_show_log "the window tests" "$QUAV_LOGS/screenshots-windows-tests.log" 1; exit 1; }
echo "pictures in $out"
