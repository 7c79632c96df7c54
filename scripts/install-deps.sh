#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine (run as root,
# or with sudo available). Safe to run again: apt-get skips what is there.
#   install-deps.sh               what building the tool needs
#   install-deps.sh GROUP...      and the groups named below
#   install-deps.sh --with-tests  every group: all that the test command needs
set -euo pipefail
source "$(dirname "$0")/lib/steps.sh"

build_packages=(
  build-essential cmake ninja-build pkg-config
  libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev
  libudev-dev libfontconfig-dev
  # quav discover: avahi-client's headers (the library is loaded at run time).
  libavahi-client-dev
  # SHA-256 from the system's libcrypto (the Windows build uses CNG instead).
  libssl-dev
  help2man librsvg2-bin
)
# The tests of the default and asan builds.
tests_packages=(
  umockdev libumockdev-dev socat libxml2-utils
  # The bash completion, typed into an interactive bash on a pseudo-terminal.
  tmux bash-completion
  xvfb xauth xdotool imagemagick openbox x11-utils
  # The benches' processor times (/usr/bin/time).
  time
  fonts-dejavu-core fonts-liberation fonts-wqy-microhei fonts-inconsolata
)
# The Windows flavour: cross-built with the posix thread model (std::mutex),
# tested under Wine. The win32 flavour of the compiler must not come along: it
# would take over the default compiler names.
windows_packages=(
  g++-mingw-w64-x86-64-posix googletest wine64 wine socat
  # The window's tests: a virtual display, and Wine's own fonts, without which
  # captions draw as letters.
  xvfb xauth xdotool imagemagick fonts-wine
)
# The fuzz targets: libFuzzer comes with clang's runtime.
fuzz_packages=(
  clang libclang-rt-14-dev
)
# The packages and their checks: the .deb, the Windows zip and installer.
package_packages=(
  lintian desktop-file-utils appstream groff-base file unzip nsis bash-completion zsh
  # quav installed alone on a minimal Debian 12, made with debootstrap.
  debootstrap
  tmux umockdev
  # The packaged Ansible collection, rendered by ansible-doc.
  ansible-core
)
# The Ansible collection: Debian's ansible-core, its unit tests and its
# documentation validator, all for /usr/bin/python3.
ansible_packages=(
  ansible-core python3-pytest python3-voluptuous
)
# The DNS-SD tests: avahi-daemon and a system bus, started only inside the
# network namespaces the tests make (never by apt: see policy-rc.d below).
netns_packages=(
  avahi-daemon avahi-utils dbus iproute2
)
# The report's page in a real browser, headless, in a network namespace of
# its own.
page_packages=(
  chromium python3
)
all_groups=(tests windows fuzz package ansible netns page)

groups=()
for arg in "$@"; do
  case $arg in
    --with-tests) groups+=("${all_groups[@]}") ;;
    tests | windows | fuzz | package | ansible | netns | page) groups+=("$arg") ;;
    *)
      echo "install-deps.sh: unknown group \"$arg\" (${all_groups[*]} or --with-tests)" >&2
      exit 2
      ;;
  esac
done

want=("${build_packages[@]}")
for group in "${groups[@]}"; do
  declare -n list="${group}_packages"
  want+=("${list[@]}")
done

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
echo "installing ${missing[*]}"
# One log per set of groups: two sets may be installed one after the other.
logs=$(IFS=-; echo "apt-${groups[*]:-build}")
step "$logs-update" $sudo apt-get update -q
# Nothing installed here may start as a service: avahi-daemon would announce
# on the machine's own network. Where the system has no policy saying so, one
# stands for the time of the install.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  $sudo sh -c "printf '#!/bin/sh\nexit 101\n' >$policy && chmod 755 $policy"
  trap '$sudo rm -f "$policy"' EXIT
fi
step "$logs-install" $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
