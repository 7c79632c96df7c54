#!/usr/bin/env bash
# The .deb, made from the build the default stage left (build/default) and
# checked as a user would meet it: by lintian and the desktop, AppStream, man
# and udev checkers, its programs run from the unpacked package, and the bash
# completion called as bash calls it.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/steps.sh
source scripts/lib/checks.sh

root=$PWD
out=$root/build/package
version=$(sed -n 's/^project(quav-download-tool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
rm -rf "$out"
mkdir -p "$out"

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
    firmware_confirmed "$bin/quav-printer-sim" "$out/deb-firmware.out" 70000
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

checks_done package
