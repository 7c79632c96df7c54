#!/usr/bin/env bash
# The .deb, made from the build the default stage left (build/default) and
# checked as a user would meet it: by lintian and the desktop, AppStream, man
# and udev checkers, its programs run from the unpacked package, and the bash
# completion typed into an interactive bash.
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
# The packaged udev rule is written anew with a vendor id in the builder's
# environment, which must not reach it.
rm -f build/default/packaging/linux/70-quav-download-tool.rules
QUAV_USB_VENDOR_ID=04B8 step package-default-build cmake --build --preset default -j "${JOBS:-2}"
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
# The programs are built with Debian's hardening flags (the default preset):
# lintian's informational tags tell which are missing.
no_hardening_tags() {
  local report
  report=$(lintian -I --no-tag-display-limit "$deb" 2>&1) || true
  ! grep -E '^[EWI]: [^ ]+: hardening-' <<<"$report"
}
check "lintian -I finds no hardening-* tag" no_hardening_tags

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
  ./usr/share/lintian/overrides/quav-download-tool
)
collection=./usr/share/ansible/collections/ansible_collections/quav/printers
for file in galaxy.yml meta/runtime.yml README.md plugins/modules/send.py plugins/modules/job.py \
  plugins/modules/ports.py plugins/module_utils/quav_cli.py examples/rollout.yml; do
  expected_files+=("$collection/$file")
done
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

# The Ansible collection, where Debian's Ansible looks, without its tests.
collection_installed() {
  dpkg-deb -f "$deb" Suggests | grep -qw ansible-core || { echo "no Suggests: ansible-core"; return 1; }
  ! dpkg-deb -c "$deb" | grep -F "${collection#.}/tests/" || return 1
  ANSIBLE_COLLECTIONS_PATH=$unpacked/usr/share/ansible/collections /usr/bin/python3 /usr/bin/ansible-doc \
    quav.printers.send | grep -q '^> QUAV.PRINTERS.SEND '
}
check "the collection quav.printers, suggesting ansible-core, renders with ansible-doc" collection_installed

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

# quav(1) as a reader sees it: the example can be pasted as it stands, files
# are FILE, the summary is said once, and network printers are there.
quav_page_reads_right() {
  local page
  page=$(zcat "$unpacked/usr/share/man/man1/quav.1.gz" | groff -man -Tascii -P-cbou -rLL=250n 2>&1) || return 1
  grep -qF 'quav font "DejaVu Sans (TrueType)" --letter E' <<<"$page" || { echo "no quoted font example"; return 1; }
  grep -qE -- '--trace FILE' <<<"$page" && grep -qE -- '--config FILE' <<<"$page" &&
    ! grep -qE -- '--(trace|config) TEXT' <<<"$page" || { echo "--trace and --config do not take FILE"; return 1; }
  [ "$(grep -ic 'send firmware, files, fonts and set-up commands' <<<"$page")" -eq 1 ] ||
    { echo "the summary is said more than once"; return 1; }
  grep -qF 'tcp:' <<<"$page" && grep -qi 'network' <<<"$page" || { echo "no network printers"; return 1; }
}
check "quav(1): a quoted example, FILE arguments, one summary, network printers" quav_page_reads_right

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
    [ "$rules" -eq 2 ] || { echo "$rules rules, expected 2"; return 1; }
  fi
  # The ids of the printer's own USB device (usb_id reads the interface's
  # parent), never ATTRS, which would also match a hub or dock of the vendor.
  grep -qxF 'SUBSYSTEM=="usbmisc", KERNEL=="lp[0-9]*", IMPORT{builtin}="usb_id"' "$rule" &&
    grep -qxF 'SUBSYSTEM=="usbmisc", KERNEL=="lp[0-9]*", ENV{ID_VENDOR_ID}=="1a2b", ENV{ID_MODEL_ID}=="0001", TAG+="uaccess"' "$rule" &&
    ! grep -q 'ATTRS' "$rule"
}
check "the udev rule is valid and tags USB printers of the default vendor only, by their own ids" udev_rule_valid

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

# --- the example settings -------------------------------------------------
# Every key in it, its "# " taken away, makes a settings file quav reads, with
# the network printers it explains.
example_settings_load() {
  local settings=$out/example-settings.toml names
  sed -E 's/^# ("[^"]+"|[A-Za-z0-9_]+) += /\1 = /' \
    "$unpacked/usr/share/doc/quav-download-tool/examples/settings.toml" >"$settings"
  grep -q '^LPT1 = ' "$settings" && grep -q '^"Shipping desk" = "tcp:' "$settings" || {
    echo "the example has no LPT1 mapping or [network] printer"
    return 1
  }
  names=$("$bin/quav" --config "$settings" ports --names) || return 1
  grep -qxF "Shipping desk" <<<"$names" || { echo "$names"; return 1; }
}
check "the example settings, every key set, load and name a network printer" example_settings_load

# --- bash completion, typed into an interactive bash ----------------------
check "bash completion from the package, typed into an interactive bash" tests/completion/bash_completion_test.sh \
  "$unpacked/usr/share/bash-completion/completions/quav" "$bin"
check "zsh completion parses" zsh -n "$unpacked/usr/share/zsh/vendor-completions/_quav"

checks_done package
