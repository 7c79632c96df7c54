#!/usr/bin/env bash
# The Windows zip and installer, made from the build the windows stage left
# (build/windows): the installer installed silently under Wine, the installed
# programs used, then uninstalled; the zip unpacked and run. The firmware they
# send is checked by the Linux test printer from build/default.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/steps.sh
source scripts/lib/checks.sh

root=$PWD
out=$root/build/package-windows
version=$(sed -n 's/^project(quav-download-tool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
bin=$root/build/default/tools/printer-sim
rm -rf "$out"
mkdir -p "$out"
head -c 70000 /dev/urandom >"$out/firmware.bin"

step package-windows-build cmake --build --preset windows -j "${JOBS:-2}"
step package-windows cpack --config build/windows/CPackConfig.cmake -G "NSIS;ZIP" -B "$out"
installer=$(ls "$out"/quav-download-tool-"$version"-win64.exe)
zip=$(ls "$out"/quav-download-tool-"$version"-win64.zip)

# No menu entries on the Linux desktop for what the installer adds.
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# Wine's first start after it was installed now and then fails.
retry 3 package-wineboot wineboot -i
# One server for every Wine command that follows, or each pays for a start.
wineserver -k >/dev/null 2>&1 || true
step package-wineserver-stopped wineserver -w
step package-wineserver wineserver -p
step package-wine-ready wine wineboot

windows_path() { echo "Z:${1//\//\\}"; }
program_files=$WINEPREFIX/drive_c/Program\ Files/QUAV\ Download\ Tool
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\QUAV Download Tool'

# runs_on_windows DIR: the programs in DIR report the version and send a
# firmware into a file that the test printer checks.
runs_on_windows() {
  local dir=$1 result=$out/windows-firmware.out
  rm -f "$result"
  [ "$(wine "$dir/bin/quav.exe" --version | tr -d '\r')" = "quav $version" ] || return 1
  [ "$(wine "$dir/bin/quav-printer-sim.exe" --version | tr -d '\r')" = "quav-printer-sim $version" ] || return 1
  wine "$dir/bin/quav.exe" --quiet --port "file:$(windows_path "$result")" firmware \
    "$(windows_path "$out/firmware.bin")" || return 1
  firmware_confirmed "$bin/quav-printer-sim" "$result" 70000
}

vendor_key='HKLM\Software\The QUAV Download Tool developers'
program_files_windows='C:\Program Files\QUAV Download Tool'

# reg_value KEY NAME: "TYPE DATA" of one registry value, or nothing.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *\(REG_[A-Z_]*\) *\(.*\)$/\1 \2/p"
}
user_path() { reg_value 'HKCU\Environment' PATH; }

installed() {
  # /PATH=user: bin on the current user's PATH, as the options page offers.
  step package-nsis-install wine "$installer" /S /PATH=user || return 1
  local file
  for file in bin/quav.exe Uninstall.exe LICENSE.txt README.txt settings.example.toml; do
    [ -f "$program_files/$file" ] || { echo "no $file"; ls -R "$program_files"; return 1; }
  done
  [ -n "$(reg_value "$uninstall_key" UninstallString)" ] || { echo "no Apps & features entry"; return 1; }
}
check "the installer installs silently (/S), the licence, manual and example settings beside the programs" installed

# Apps & features shows the program's icon, its size and place; Modify and
# Repair are offered by no one, as numbers say.
apps_and_features() {
  local icon size
  icon=$(reg_value "$uninstall_key" DisplayIcon)
  [ "$icon" = "REG_SZ $program_files_windows\bin\quav-download-tool.exe" ] ||
    [ "$icon" = "REG_SZ $program_files_windows\bin\quav.exe" ] || { echo "DisplayIcon: $icon"; return 1; }
  [ "$(reg_value "$uninstall_key" InstallLocation)" = "REG_SZ $program_files_windows" ] ||
    { echo "InstallLocation: $(reg_value "$uninstall_key" InstallLocation)"; return 1; }
  size=$(reg_value "$uninstall_key" EstimatedSize)
  [[ "$size" =~ ^REG_DWORD\ 0x[0-9a-f]+$ ]] && [ $((${size#REG_DWORD })) -gt 100 ] ||
    { echo "EstimatedSize: $size"; return 1; }
  [ "$(reg_value "$uninstall_key" NoModify)" = "REG_DWORD 0x1" ] || { echo "NoModify: $(reg_value "$uninstall_key" NoModify)"; return 1; }
  [ "$(reg_value "$uninstall_key" NoRepair)" = "REG_DWORD 0x1" ] || { echo "NoRepair: $(reg_value "$uninstall_key" NoRepair)"; return 1; }
}
check "Apps & features: the program's icon, InstallLocation, EstimatedSize, NoModify and NoRepair as numbers" \
  apps_and_features

on_path() {
  user_path | grep -qiF "$program_files_windows\bin" || { echo "PATH: $(user_path)"; return 1; }
}
check "/PATH=user puts bin on the user's PATH" on_path

start_menu_extras() {
  local console manual
  console=$(find "$WINEPREFIX/drive_c" -name 'QUAV command line.lnk' | head -1)
  [ -n "$console" ] || { echo "no QUAV command line entry"; return 1; }
  tr -d '\0' <"$console" | grep -aqi 'cmd\.exe' || { echo "$console does not open a console"; return 1; }
  manual=$(find "$WINEPREFIX/drive_c" -name 'QUAV Download Tool manual.lnk' | head -1)
  [ -n "$manual" ] || { echo "no manual entry"; return 1; }
  tr -d '\0' <"$manual" | grep -aqi 'README\.txt' || { echo "$manual points elsewhere"; return 1; }
}
check "the Start menu has the manual and a QUAV command line console" start_menu_extras
check "the installed quav.exe reports the version and sends a checked firmware" runs_on_windows "$program_files"
# The desktop tool once the Windows build has it: in the Start menu, the entry
# pointing at it.
start_menu_entry() {
  local link
  [ -f "$program_files/bin/quav-download-tool.exe" ] || { echo "quav-download-tool.exe not installed"; return 1; }
  link=$(find "$WINEPREFIX/drive_c" -name 'QUAV Download Tool.lnk' | head -1)
  [ -n "$link" ] || { echo "no Start menu entry"; return 1; }
  tr -d '\0' <"$link" | grep -aqi 'bin\\quav-download-tool\.exe' || { echo "$link points elsewhere"; return 1; }
}
# The job window likewise, and it answers --version (into a file: the
# desktop process a window program's first start brings up would hold a
# pipe open).
job_window_entry() {
  local link answer=$out/quav-jobs-version.txt
  [ -f "$program_files/bin/quav-jobs.exe" ] || { echo "quav-jobs.exe not installed"; return 1; }
  link=$(find "$WINEPREFIX/drive_c" -name 'QUAV Jobs.lnk' | head -1)
  [ -n "$link" ] || { echo "no Start menu entry for the job window"; return 1; }
  tr -d '\0' <"$link" | grep -aqi 'bin\\quav-jobs\.exe' || { echo "$link points elsewhere"; return 1; }
  wine "$program_files/bin/quav-jobs.exe" --version >"$answer" 2>/dev/null || return 1
  [ "$(tr -d '\r' <"$answer")" = "quav-jobs $version" ] || { echo "--version: $(cat "$answer")"; return 1; }
}
if [ -f build/windows/src/app-win32/quav-download-tool.exe ]; then
  check "the Start menu has the desktop tool" start_menu_entry
fi
if [ -f build/windows/src/app-win32/quav-jobs.exe ]; then
  check "the Start menu has the job window, which reports the version" job_window_entry
fi

uninstalled() {
  step package-nsis-uninstall wine "$program_files/Uninstall.exe" /S || return 1
  # The uninstaller runs on from a copy of itself: wait for it to end.
  local tries
  for tries in $(seq 150); do
    [ -e "$program_files" ] || break
    sleep 0.2
  done
  [ ! -e "$program_files" ] || { echo "left behind:"; find "$program_files"; return 1; }
  ! wine reg query "$uninstall_key" >/dev/null 2>&1 || { echo "the Apps & features entry is still there"; return 1; }
  ! wine reg query "$vendor_key" >/dev/null 2>&1 || { echo "left behind: $vendor_key"; return 1; }
  ! user_path | grep -qiF "$program_files_windows\bin" || { echo "still on PATH: $(user_path)"; return 1; }
  [ -z "$(find "$WINEPREFIX/drive_c" -name 'QUAV command line.lnk' -o -name 'QUAV Jobs.lnk')" ] ||
    { echo "Start menu entries left"; return 1; }
}
check "the uninstaller removes the files, the Apps & features entry, the vendor's key and bin from PATH" uninstalled

# An install over an older one removes the old one first (/S answers yes);
# the old uninstaller, which cannot remove itself while it runs, goes too.
reinstalled() {
  step package-nsis-install-first wine "$installer" /S || return 1
  step package-nsis-install-again wine "$installer" /S /PATH=none || return 1
  [ -f "$program_files/bin/quav.exe" ] && [ -f "$program_files/Uninstall.exe" ] || { ls -R "$program_files"; return 1; }
  ! user_path | grep -qiF "$program_files_windows\bin" || { echo "/PATH=none put bin on PATH"; return 1; }
  step package-nsis-uninstall-again wine "$program_files/Uninstall.exe" /S || return 1
  local tries
  for tries in $(seq 150); do
    [ -e "$program_files" ] || break
    sleep 0.2
  done
  [ ! -e "$program_files" ] || { echo "left behind:"; find "$program_files"; return 1; }
}
check "an install over an installed copy replaces it and uninstalls cleanly" reinstalled

# The installer's pages, clicked through on a virtual display: pictures in
# build/package-windows/pages, Run on the finish page, and Cancel after the old
# copy was removed leaving nothing behind (in a prefix of its own).
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null; then
  check "the installer's pages: Run on the finish page starts the window; Cancel after removing the old copy leaves nothing" \
    scripts/screenshots-installer.sh "$installer" "$out/pages"
fi

unzipped() {
  rm -rf "$out/zip"
  unzip -q "$zip" -d "$out/zip"
  runs_on_windows "$out/zip/quav-download-tool-$version-win64" || return 1
  if [ -f build/windows/src/app-win32/quav-jobs.exe ]; then
    [ -f "$out/zip/quav-download-tool-$version-win64/bin/quav-jobs.exe" ] || { echo "no bin/quav-jobs.exe in the zip"; return 1; }
  fi
}
check "the zip unpacks and its programs run, the job window among them" unzipped

checks_done package-windows
