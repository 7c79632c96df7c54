#!/usr/bin/env bash
# The two .debs, quav and quav-download-tool, made from the build the default
# stage left (build/default) and checked as a user would meet them: by
# lintian and the desktop, AppStream, man and udev checkers, each file in its
# package, their programs run from the unpacked packages, the bash completion
# typed into an interactive bash, the upgrade from the single package of 1.5,
# and quav installed alone with apt on a fresh minimal Debian 12 (as root;
# about 2 minutes the first time on a machine, the debootstrap then kept in
# build/cache).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/steps.sh
source scripts/lib/checks.sh
source scripts/lib/debian-root.sh

root=$PWD
out=$root/build/package
version=$(sed -n 's/^project(quav-download-tool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The headless host's /proc is unmounted however the stage ends, and before a
# new run clears the folder.
trap 'unmount_under "$out"' EXIT
unmount_under "$out"
rm -rf --one-file-system "$out"
mkdir -p "$out"

# A firmware image whose bytes differ at every position.
head -c 70000 /dev/urandom >"$out/firmware.bin"

# --- the .debs -----------------------------------------------------------
# Two packages from one source: quav, all a host without a screen needs, and
# quav-download-tool, the desktop tool on top of it.
# The packaged udev rule is written anew with a vendor id in the builder's
# environment, which must not reach it.
rm -f build/default/packaging/linux/70-quav-download-tool.rules
QUAV_USB_VENDOR_ID=04B8 step package-default-build cmake --build --preset default -j "${JOBS:-2}"
step package-deb cpack --config build/default/CPackConfig.cmake -G DEB -B "$out/deb"
quav_deb=$(ls "$out"/deb/quav_"$version"_*.deb)
desktop_deb=$(ls "$out"/deb/quav-download-tool_"$version"_*.deb)
debs=("$quav_deb" "$desktop_deb")
# Both unpacked into one tree, as a desktop that installs quav-download-tool
# has them.
unpacked=$out/deb-root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$unpacked"; done

lintian_errors() {
  local report
  report=$(lintian --no-tag-display-limit "$1" 2>&1) || true
  echo "$report"
  ! grep -q '^E: ' <<<"$report"
}
# The programs are built with Debian's hardening flags (the default preset):
# lintian's informational tags tell which are missing.
no_hardening_tags() {
  local report
  report=$(lintian -I --no-tag-display-limit "$1" 2>&1) || true
  ! grep -E '^[EWI]: [^ ]+: hardening-' <<<"$report"
}
for deb in "${debs[@]}"; do
  check "lintian finds no error in ${deb##*/}" lintian_errors "$deb"
  check "lintian -I finds no hardening-* tag in ${deb##*/}" no_hardening_tags "$deb"
done

quav_files=(
  ./usr/bin/quav ./usr/bin/quav-printer-sim
  ./usr/share/man/man1/quav.1.gz ./usr/share/man/man1/quav-printer-sim.1.gz
  ./usr/share/bash-completion/completions/quav ./usr/share/zsh/vendor-completions/_quav
  ./usr/share/doc/quav/copyright ./usr/share/doc/quav/changelog.gz ./usr/share/doc/quav/examples/settings.toml
  ./usr/share/man/man5/quav-job.5.gz ./usr/share/doc/quav/examples/job.toml
  ./usr/lib/udev/rules.d/70-quav-download-tool.rules
  ./usr/share/lintian/overrides/quav
)
collection=./usr/share/ansible/collections/ansible_collections/quav/printers
for file in galaxy.yml meta/runtime.yml README.md plugins/modules/send.py plugins/modules/job.py \
  plugins/modules/ports.py plugins/module_utils/quav_cli.py examples/rollout.yml; do
  quav_files+=("$collection/$file")
done
desktop_files=(
  ./usr/bin/quav-download-tool ./usr/share/man/man1/quav-download-tool.1.gz
  ./usr/share/applications/org.quavproject.DownloadTool.desktop
  ./usr/bin/quav-jobs ./usr/share/man/man1/quav-jobs.1.gz ./usr/share/applications/org.quavproject.Jobs.desktop
  ./usr/share/metainfo/org.quavproject.DownloadTool.metainfo.xml
  ./usr/share/icons/hicolor/scalable/apps/quav-download-tool.svg
  ./usr/share/doc/quav-download-tool/copyright ./usr/share/doc/quav-download-tool/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  desktop_files+=("./usr/share/icons/hicolor/${size}x${size}/apps/quav-download-tool.png")
done
# files_of DEB: the files (not the folders) the package holds.
files_of() {
  dpkg-deb -c "$1" | awk '{print $6}' | grep -v '/$' | sort
}
# files_in_place DEB OTHER-DEB FILE...: each FILE is in DEB and not in the
# other package.
files_in_place() {
  local deb=$1 other=$2 listing others missing=0 file
  shift 2
  listing=$(files_of "$deb")
  others=$(files_of "$other")
  for file in "$@"; do
    grep -qxF "$file" <<<"$listing" || { echo "missing from ${deb##*/}: $file"; missing=1; }
    ! grep -qxF "$file" <<<"$others" || { echo "in ${other##*/} too: $file"; missing=1; }
  done
  return "$missing"
}
check "quav holds the command line, the test printer and their companions" \
  files_in_place "$quav_deb" "$desktop_deb" "${quav_files[@]}"
check "quav-download-tool holds the desktop tool, its entry, icons and documents" \
  files_in_place "$desktop_deb" "$quav_deb" "${desktop_files[@]}"
# Two packages that held one file would fail to install side by side.
no_file_in_both() {
  local both
  both=$(comm -12 <(files_of "$quav_deb") <(files_of "$desktop_deb"))
  [ -z "$both" ] || { echo "in both packages: $both"; return 1; }
}
check "no file is in both packages" no_file_in_both

# quav must not need a display: none of Qt, X, OpenGL or D-Bus in its
# Depends. The desktop tool depends on quav of its own version.
control_fields() {
  local quav_depends desktop_depends field
  quav_depends=$(dpkg-deb -f "$quav_deb" Depends)
  ! grep -iE 'qt|libx|xcb|libgl|egl|wayland|dbus' <<<"$quav_depends" || { echo "quav Depends: $quav_depends"; return 1; }
  desktop_depends=$(dpkg-deb -f "$desktop_deb" Depends)
  grep -qE "(^|, )quav \(= $version\)(,|$)" <<<"$desktop_depends" || { echo "quav-download-tool Depends: $desktop_depends"; return 1; }
  for field in Breaks Replaces; do
    [ "$(dpkg-deb -f "$quav_deb" "$field")" = "quav-download-tool (<< $version)" ] ||
      { echo "quav $field: $(dpkg-deb -f "$quav_deb" "$field")"; return 1; }
  done
  [ "$(dpkg-deb -f "$quav_deb" Source)" = quav-download-tool ] && [ "$(dpkg-deb -f "$desktop_deb" Source)" = quav-download-tool ]
}
check "quav depends on nothing graphical and replaces the single package; the desktop tool depends on quav (= $version)" \
  control_fields

# The Ansible collection, where Debian's Ansible looks, without its tests.
collection_installed() {
  dpkg-deb -f "$quav_deb" Suggests | grep -qw ansible-core || { echo "no Suggests: ansible-core"; return 1; }
  ! dpkg-deb -c "$quav_deb" | grep -F "${collection#.}/tests/" || return 1
  ANSIBLE_COLLECTIONS_PATH=$unpacked/usr/share/ansible/collections /usr/bin/python3 /usr/bin/ansible-doc \
    quav.printers.send | grep -q '^> QUAV.PRINTERS.SEND '
}
check "the collection quav.printers, suggesting ansible-core, renders with ansible-doc" collection_installed

binaries_stripped() {
  local program
  for program in quav quav-printer-sim quav-download-tool quav-jobs; do
    file "$unpacked/usr/bin/$program" | grep -q ', stripped' || { file "$unpacked/usr/bin/$program"; return 1; }
  done
}
check "the programs are stripped" binaries_stripped
for entry in org.quavproject.DownloadTool org.quavproject.Jobs; do
  check "desktop-file-validate $entry.desktop" desktop-file-validate "$unpacked/usr/share/applications/$entry.desktop"
done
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
for page in quav quav-printer-sim quav-download-tool quav-jobs; do
  check "man page $page(1): groff -man -ww -z, exit status, files, examples" \
    man_page_clean "$unpacked/usr/share/man/man1/$page.1.gz"
done

# quav-job(5), written by hand, as man renders it: no warning, and the
# sections a reader looks for.
job_page_clean() {
  local page=$unpacked/usr/share/man/man5/quav-job.5.gz warnings text
  warnings=$( { zcat "$page" | groff -man -ww -z; } 2>&1)
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null) || return 1
  for section in '[[printer]] TABLES' '[[step]] TABLES' 'THE REPORT FILE' 'THE JUNIT FILE' 'EXIT STATUS'; do
    grep -qF "$section" <<<"$text" || { echo "no section $section"; return 1; }
  done
}
check "man page quav-job(5): groff -man -ww -z and man --warnings find nothing; its sections" job_page_clean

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
  for program in quav quav-printer-sim quav-download-tool quav-jobs; do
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
    "$unpacked/usr/share/doc/quav/examples/settings.toml" >"$settings"
  grep -q '^LPT1 = ' "$settings" && grep -q '^"Shipping desk" = "tcp:' "$settings" || {
    echo "the example has no LPT1 mapping or [network] printer"
    return 1
  }
  names=$("$bin/quav" --config "$settings" ports --names) || return 1
  grep -qxF "Shipping desk" <<<"$names" || { echo "$names"; return 1; }
}
check "the example settings, every key set, load and name a network printer" example_settings_load

# The example job, copied as it stands into an empty folder, passes the
# check, and a run writes both its file: printers as the test printer reads.
example_job_runs() {
  local folder=$out/example-job
  rm -rf "$folder" && mkdir -p "$folder"
  cp "$unpacked/usr/share/doc/quav/examples/job.toml" "$folder/"
  (cd "$folder" && "$bin/quav" job check job.toml && "$bin/quav" job run job.toml --report report.json) || return 1
  for printer in dock-1 dock-2; do
    "$bin/quav-printer-sim" "$folder/$printer.bin" || { echo "$printer: not what the test printer reads"; return 1; }
  done
}
check "the example job checks as it stands, and runs into its two file: printers" example_job_runs

# --- bash completion, typed into an interactive bash ----------------------
check "bash completion from the package, typed into an interactive bash" tests/completion/bash_completion_test.sh \
  "$unpacked/usr/share/bash-completion/completions/quav" "$bin"
check "zsh completion parses" zsh -n "$unpacked/usr/share/zsh/vendor-completions/_quav"

# --- the upgrade from the single package of 1.5 ---------------------------
# Up to 1.5 one package, quav-download-tool, held every file. The fixture is
# that package as it was: the files of both packages under its name and
# version, the example settings and the lintian override where it kept them.
# dpkg installs it into an empty root, then the new packages over it as apt
# would (apt lets dpkg deconfigure what a package breaks). The libraries
# the packages depend on are not in that root: their dependencies are not
# what this checks.
old_single_deb() {
  local tree=$out/single-1.5
  mkdir -p "$tree/DEBIAN" "$tree/usr/share/doc/quav-download-tool"
  for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$tree"; done
  mv "$tree/usr/share/doc/quav/examples" "$tree/usr/share/doc/quav-download-tool/examples"
  rm -r "$tree/usr/share/doc/quav"
  mv "$tree/usr/share/lintian/overrides/quav" "$tree/usr/share/lintian/overrides/quav-download-tool"
  cat >"$tree/DEBIAN/control" <<END
Package: quav-download-tool
Version: 1.5
Architecture: $(dpkg-deb -f "$quav_deb" Architecture)
Maintainer: $(dpkg-deb -f "$quav_deb" Maintainer)
Description: Send firmware, files and fonts to KORVA and QUAV label printers
END
  dpkg-deb --root-owner-group -b "$tree" "$out/quav-download-tool_1.5.deb"
}
# dpkg_root ARGS...: dpkg on the throwaway root; upgraded_from_single: that
# root made afresh, with the 1.5 fixture installed.
dpkg_root() { dpkg --root="$upgrade_root" --force-depends "$@"; }
upgraded_from_single() {
  upgrade_root=$out/upgrade-root
  rm -rf "$upgrade_root"
  mkdir -p "$upgrade_root/var/lib/dpkg/info" "$upgrade_root/var/lib/dpkg/updates"
  touch "$upgrade_root/var/lib/dpkg/status"
  dpkg_root -i "$out/quav-download-tool_1.5.deb" >/dev/null || return 1
  [ -x "$upgrade_root/usr/bin/quav" ] || { echo "the 1.5 fixture has no /usr/bin/quav"; return 1; }
}
owned_by() {
  local file=$1 package=$2 owner
  owner=$(dpkg-query --root="$upgrade_root" -S "$file" 2>&1) || { echo "$owner"; return 1; }
  [ "$owner" = "$package: $file" ] || { echo "owner of $file: $owner"; return 1; }
}
# installed_versions: one "PACKAGE VERSION STATUS" line per package there.
installed_versions() {
  dpkg-query --root="$upgrade_root" -W -f '${Package} ${Version} ${db:Status-Abbrev}\n' | sed 's/ *$//' | sort
}
# A desktop upgrades both packages at once.
desktop_upgrades() {
  upgraded_from_single || return 1
  local log
  log=$(dpkg_root --auto-deconfigure -i "$quav_deb" "$desktop_deb" 2>&1) || { echo "$log"; return 1; }
  ! grep -i 'trying to overwrite' <<<"$log" || return 1
  [ "$(installed_versions)" = "$(printf 'quav %s ii\nquav-download-tool %s ii' "$version" "$version")" ] ||
    { installed_versions; return 1; }
  owned_by /usr/bin/quav quav && owned_by /usr/bin/quav-download-tool quav-download-tool &&
    owned_by /usr/share/doc/quav/examples/settings.toml quav &&
    [ ! -e "$upgrade_root/usr/share/doc/quav-download-tool/examples/settings.toml" ] &&
    [ ! -e "$upgrade_root/usr/share/lintian/overrides/quav-download-tool" ]
}
# A host without a screen takes quav alone and drops the old package, as apt
# does it: quav unpacked, the package it breaks removed, quav configured.
# What quav took over stays.
headless_host_drops_the_window() {
  upgraded_from_single || return 1
  local log
  log=$(dpkg_root --auto-deconfigure --unpack "$quav_deb" 2>&1 && dpkg_root -r quav-download-tool 2>&1 &&
    dpkg_root --configure quav 2>&1) || { echo "$log"; return 1; }
  [ "$(installed_versions)" = "quav $version ii" ] || { installed_versions; return 1; }
  local file
  for file in /usr/bin/quav /usr/bin/quav-printer-sim /usr/lib/udev/rules.d/70-quav-download-tool.rules \
    /usr/share/man/man1/quav.1.gz /usr/share/bash-completion/completions/quav; do
    [ -e "$upgrade_root$file" ] || { echo "gone with quav-download-tool 1.5: $file"; return 1; }
    owned_by "$file" quav || return 1
  done
  [ ! -e "$upgrade_root/usr/bin/quav-download-tool" ]
}
if [ "$(id -u)" -eq 0 ]; then
  step package-single-1.5 old_single_deb
  check "from the single package 1.5, a desktop upgrades to quav and quav-download-tool $version" desktop_upgrades
  check "from the single package 1.5, a host takes quav $version alone and removes the old package" \
    headless_host_drops_the_window
else
  skip "the upgrade from the single package 1.5" "dpkg installs into a root of its own only as root (CI runs as root)"
fi

# --- quav alone, on a fresh minimal Debian 12 ------------------------------
# A host managed by Ansible has no screen: quav installed there with apt
# must bring no Qt, X or D-Bus, and few packages. A copy of a minbase
# debootstrap (made once per machine in build/cache) is the host.
headless=$out/headless-root
if [ "$(id -u)" -eq 0 ]; then
  started=$SECONDS
  made=yes
  [ -e "$root/build/cache/bookworm-minbase/.complete" ] && made=no
  debian_root "$root/build/cache/bookworm-minbase" "$headless"
  echo "headless: minimal Debian 12 $([ "$made" = yes ] && echo debootstrapped || echo copied from build/cache) in $((SECONDS - started)) s"
  debian_root_mount "$headless"
  chroot "$headless" dpkg-query -W -f '${Package}\n' | LC_ALL=C sort >"$out/headless-before"
  started=$SECONDS
  cp "$quav_deb" "$headless/tmp/"
  retry 2 package-headless-apt-update chroot "$headless" apt-get update -q
  step package-headless-install chroot "$headless" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q "/tmp/${quav_deb##*/}"
  echo "headless: apt-get update and install of quav in $((SECONDS - started)) s"
  chroot "$headless" dpkg-query -W -f '${Package} ${Installed-Size}\n' | LC_ALL=C sort -k1,1 >"$out/headless-after"
  LC_ALL=C join -v 2 "$out/headless-before" "$out/headless-after" >"$out/headless-new"
  new_count=$(wc -l <"$out/headless-new")
  new_kib=$(awk '{ s += $2 } END { print s + 0 }' "$out/headless-new")
  echo "headless: quav brought $new_count packages (quav included), $((new_kib / 1024)) MiB installed:" \
    $(cut -d' ' -f1 "$out/headless-new")

  pulls_in_little() {
    [ "$new_count" -le 25 ] || { echo "$new_count packages, at most 25 expected"; cat "$out/headless-new"; return 1; }
    # Nothing of a display or a desktop session. libdbus only ever as the
    # library of a DNS-SD client (avahi's), never the bus itself.
    local graphical
    graphical=$(cut -d' ' -f1 "$out/headless-new" |
      grep -E '^(lib)?qt|^libx11|^libxcb|^libx[a-z]|^x11-|^xkb-data$|^libgl|^libegl|^libwayland|^libdrm|^libvulkan|^dbus|^systemd$|^libgtk') || true
    [ -z "$graphical" ] || { echo "graphical or session packages: $graphical"; return 1; }
    if grep -q '^libdbus-1-3 ' "$out/headless-new"; then
      grep -q '^libavahi-client3 ' "$out/headless-new" || { echo "libdbus-1-3 without a DNS-SD client"; return 1; }
    fi
  }
  check "quav alone on a minimal Debian 12 brings at most 25 packages and nothing graphical" pulls_in_little
  runs_headless() {
    [ "$(chroot "$headless" quav --version)" = "quav $version" ] || { chroot "$headless" quav --version; return 1; }
    chroot "$headless" quav --quiet --port file:/tmp/o init && [ -s "$headless/tmp/o" ] &&
      chroot "$headless" quav-printer-sim --version >/dev/null
  }
  check "quav installed there reports $version and sends init into file:" runs_headless
  unmount_under "$headless"
else
  skip "quav alone on a minimal Debian 12" "debootstrap, mount and chroot need root (CI runs as root)"
fi

checks_done package
