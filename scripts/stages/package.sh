#!/usr/bin/env bash
# The packages, made from the builds the earlier stages left (build/default,
# build/windows) and checked as a user would meet them: the .deb by lintian
# and the desktop, AppStream, man and udev checkers, its programs run from the
# unpacked package, the bash completion; the Windows installer installed,
# used and uninstalled under Wine, and the zip unpacked and run.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/steps.sh

root=$PWD
out=$root/build/package
version=$(sed -n 's/^project(quav-download-tool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -rf "$out"
mkdir -p "$out"

passed=0
failed=0
pass() {
  echo "ok      $1"
  passed=$((passed + 1))
}
fail() {
  echo "FAILED  $1"
  shift
  [ $# -gt 0 ] && printf '        %s\n' "$@"
  failed=$((failed + 1))
}
# check NAME COMMAND...: passes when the command succeeds; its output is
# shown when it does not.
check() {
  local name=$1 output status=0
  shift
  output=$("$@" 2>&1) || status=$?
  if [ "$status" -eq 0 ]; then pass "$name"; else fail "$name (exit $status)" "$output"; fi
}

# A firmware image whose bytes differ at every position.
head -c 70000 /dev/urandom >"$out/firmware.bin"

# --- the .deb ----------------------------------------------------------------
step package-default-build cmake --build --preset default -j "${JOBS:-2}"
step package-deb cpack --config build/default/CPackConfig.cmake -G DEB -B "$out/deb"
deb=$(ls "$out"/deb/quav-download-tool_"$version"_*.deb)
unpacked=$out/deb-root
dpkg-deb -x "$deb" "$unpacked"

lintian_errors() {
  local report
  report=$(lintian --no-tag-display-limit "$deb" 2>&1) || true
  echo "$report"
  ! grep -q '^E: ' <<<"$report"
}
check "lintian finds no error" lintian_errors

expected_files=(
  ./usr/bin/quav ./usr/bin/quav-printer-sim ./usr/bin/quav-download-tool
  ./usr/share/man/man1/quav.1.gz ./usr/share/man/man1/quav-printer-sim.1.gz
  ./usr/share/man/man1/quav-download-tool.1.gz
  ./usr/share/applications/org.quavproject.DownloadTool.desktop
  ./usr/share/metainfo/org.quavproject.DownloadTool.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/quav-download-tool.svg
  ./usr/share/bash-completion/completions/quav ./usr/share/zsh/vendor-completions/_quav
  ./usr/share/doc/quav-download-tool/copyright ./usr/share/doc/quav-download-tool/examples/settings.toml
  ./usr/lib/udev/rules.d/70-quav-download-tool.rules
)
for size in 16 24 32 48 64 128 256; do
  expected_files+=("./usr/share/icons/hicolor/${size}x${size}/apps/quav-download-tool.png")
done
every_file_in_place() {
  local listing missing=0 file
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for file in "${expected_files[@]}"; do
    grep -qxF "$file" <<<"$listing" || { echo "missing: $file"; missing=1; }
  done
  return "$missing"
}
check "dpkg-deb -c lists every file in its place" every_file_in_place

binaries_stripped() {
  local program
  for program in quav quav-printer-sim quav-download-tool; do
    file "$unpacked/usr/bin/$program" | grep -q ', stripped' || { file "$unpacked/usr/bin/$program"; return 1; }
  done
}
check "the programs are stripped" binaries_stripped
check "desktop-file-validate" desktop-file-validate "$unpacked/usr/share/applications/org.quavproject.DownloadTool.desktop"
check "appstreamcli validate" appstreamcli validate --no-net \
  "$unpacked/usr/share/metainfo/org.quavproject.DownloadTool.metainfo.xml"

man_page_clean() {
  local warnings
  warnings=$(zcat "$1" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
  # Each page must carry the sections written by hand, not only --help.
  zcat "$1" | grep -q '^\.SH "EXIT STATUS"' && zcat "$1" | grep -q '^\.SH FILES' &&
    zcat "$1" | grep -q '^\.SH EXAMPLES'
}
for page in quav quav-printer-sim quav-download-tool; do
  check "man page $page(1): groff -man -ww -z, exit status, files, examples" \
    man_page_clean "$unpacked/usr/share/man/man1/$page.1.gz"
done

# udevadm verify came with systemd 253; before it, a syntax check of our own.
udev_rule_valid() {
  local rule=$unpacked/usr/lib/udev/rules.d/70-quav-download-tool.rules line
  if udevadm verify --help >/dev/null 2>&1; then
    udevadm verify "$rule" || return 1
  else
    local key='[A-Z_]+(\{[A-Za-z_]+\})?' op='(==|!=|\+=|-=|:=|=)' value='"[^"\\]*"'
    local pair="$key$op$value" rules=0
    while IFS= read -r line; do
      [[ -z $line || $line == \#* ]] && continue
      [[ $line =~ ^$pair(,\ $pair)*$ ]] || { echo "not a udev rule: $line"; return 1; }
      rules=$((rules + 1))
    done <"$rule"
    [ "$rules" -eq 1 ] || { echo "$rules rules, expected 1"; return 1; }
  fi
  grep -q 'SUBSYSTEM=="usbmisc", KERNEL=="lp\[0-9\]\*", ATTRS{idVendor}=="1a2b", TAG+="uaccess"' "$rule"
}
check "the udev rule is valid and tags USB printers of the default vendor" udev_rule_valid

bin=$unpacked/usr/bin
export XDG_CONFIG_HOME=$out/config
mkdir -p "$XDG_CONFIG_HOME"
versions_reported() {
  local program
  for program in quav quav-printer-sim quav-download-tool; do
    [ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/$program" --version)" = "$program $version" ] ||
      { echo "$program --version: $("$bin/$program" --version 2>&1)"; return 1; }
  done
}
check "the unpacked programs report version $version" versions_reported
firmware_checked() {
  "$bin/quav" --quiet --port "file:$out/deb-firmware.out" firmware "$out/firmware.bin" &&
    "$bin/quav-printer-sim" --json "$out/deb-firmware.out" | tee /dev/stderr |
    grep -q '"kind": *"firmware".*"size": *70000.*"crc_ok": *true'
}
check "a firmware into file: from the unpacked quav passes the test printer" firmware_checked
check "quav udev-rule with default settings prints the packaged rule" \
  cmp <("$bin/quav" udev-rule) "$unpacked/usr/lib/udev/rules.d/70-quav-download-tool.rules"

# --- bash completion, called as bash calls it -----------------------------
# complete WORDS...: what the completion offers for the last word. The words
# are given as readline splits them ("--port" "file" ":" "/tmp/x"); the line
# has no blanks around those break characters.
complete_words() {
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    compopt() { :; }  # only works inside a real completion
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=${COMP_WORDS[0]}
    for ((i = 1; i < ${#COMP_WORDS[@]}; i++)); do
      [[ ${COMP_WORDS[i]} == [:=] || ${COMP_WORDS[i - 1]} == [:=] ]] || COMP_LINE+=" "
      COMP_LINE+=${COMP_WORDS[i]}
    done
    COMP_POINT=${#COMP_LINE}
    _quav quav "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"
  ' bash "$unpacked/usr/share/bash-completion/completions/quav" "$@"
}
offers() {  # offers EXPECTED... -- WORDS...
  local -a expected=()
  while [ "$1" != "--" ]; do expected+=("$1"); shift; done
  shift
  local offered item
  offered=$(PATH=$bin:$PATH complete_words "$@")
  for item in "${expected[@]}"; do
    grep -qxF -- "$item" <<<"$offered" || { echo "\"$*\" does not offer \"$item\"; it offers:"; echo "$offered"; return 1; }
  done
}
mkdir -p "$out/completion/some folder"
: >"$out/completion/image.bin"
nodes=(USB LPT1 COM8 file:)
for node in /dev/ttyS[0-9]* /dev/ttyUSB[0-9]* /dev/ttyACM[0-9]* /dev/usb/lp[0-9]* /dev/lp[0-9]*; do
  [ -e "$node" ] && nodes+=("$node")
done
first_font=$(PATH=$bin:$PATH quav fonts | sed -E 's/ {2,}[^ ].*$//' | head -1)
check "bash completion: subcommands" offers firmware dl-firmware binary init change-mode ports fonts font udev-rule -- quav ""
check "bash completion: subcommands by prefix" offers udev-rule -- quav ud
check "bash completion: options" offers --port --trace --config --json --cts-timeout -- quav --
check "bash completion: --port names and present device nodes (${nodes[*]})" offers "${nodes[@]}" -- quav --port ""
# Readline replaces only what follows the colon.
check "bash completion: --port file: completes a path" offers "$out/completion/image.bin" \
  -- quav --port file : "$out/completion/im"
check "bash completion: --port=" offers USB file: -- quav --port = ""
check "bash completion: the file to send" offers "$out/completion/image.bin" -- quav firmware "$out/completion/im"
check "bash completion: font names from quav fonts ($first_font), quoted" offers "$(printf '%q' "$first_font")" \
  -- quav font "$(printf '%q' "${first_font:0:8}")"
check "bash completion: a font's letter" offers --letter -- quav font x --l
check "zsh completion parses" zsh -n "$unpacked/usr/share/zsh/vendor-completions/_quav"

# --- Windows: the installer and the zip under Wine --------------------------
step package-windows-build cmake --build --preset windows -j "${JOBS:-2}"
step package-windows cpack --config build/windows/CPackConfig.cmake -G "NSIS;ZIP" -B "$out/windows"
installer=$(ls "$out"/windows/quav-download-tool-"$version"-win64.exe)
zip=$(ls "$out"/windows/quav-download-tool-"$version"-win64.zip)

# No menu entries on the Linux desktop for what the installer adds.
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# Wine's first start after it was installed now and then fails.
retry 3 package-wineboot wineboot -i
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
  "$bin/quav-printer-sim" --json "$result" | grep -q '"kind": *"firmware".*"size": *70000.*"crc_ok": *true'
}

installed() {
  step package-nsis-install wine "$installer" /S || return 1
  [ -f "$program_files/bin/quav.exe" ] && [ -f "$program_files/Uninstall.exe" ] &&
    [ -f "$program_files/LICENSE.txt" ] || { ls -R "$program_files"; return 1; }
  wine reg query "$uninstall_key" /v UninstallString
}
check "the installer installs silently (/S), with an Apps & features entry" installed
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
if [ -f build/windows/src/app-win32/quav-download-tool.exe ]; then
  check "the Start menu has the desktop tool" start_menu_entry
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
}
check "the uninstaller removes the files and the Apps & features entry silently" uninstalled

unzipped() {
  rm -rf "$out/zip"
  unzip -q "$zip" -d "$out/zip"
  runs_on_windows "$out/zip/quav-download-tool-$version-win64"
}
check "the zip unpacks and its programs run" unzipped

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
