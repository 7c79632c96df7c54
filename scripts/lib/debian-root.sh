# Sourced by the package stage: a minimal Debian 12 (bookworm, minbase) in a
# folder, for installing a package as a fresh host without a screen would.
# Needs root (debootstrap, mount, chroot) and scripts/lib/steps.sh.
#
#   debian_sources RELEASE     this machine's Debian sources for RELEASE and
#                              its -updates and -security suites, one
#                              "deb URI SUITE COMPONENT..." line each
#   debian_root CACHE DIR      DIR: a copy of a minbase bookworm, made with
#                              debootstrap into CACHE once per machine (a
#                              fresh machine makes it afresh); apt in DIR
#                              reads this machine's Debian sources
#   debian_root_mount DIR      /proc in DIR, for apt and the programs run there
#   unmount_under DIR          unmounts whatever is mounted under DIR; safe to
#                              call on every exit

debian_sources() {
  local release=$1
  # apt's own reading of the configured sources, either format; the mirror
  # is the one this machine was set up with.
  apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
    awk -v r="$release" '$2 == r || $2 == r "-updates" || $2 == r "-security" { print "deb " $0 }' | sort -u
}

debian_root() {
  local cache=$1 dir=$2 mirror
  if [ ! -e "$cache/.complete" ]; then
    mirror=$(debian_sources bookworm | awk '$3 == "bookworm" { print $2; exit }')
    if [ -z "$mirror" ]; then
      echo "no bookworm suite in this machine's apt sources (/etc/apt/sources.list, /etc/apt/sources.list.d)" >&2
      return 1
    fi
    unmount_under "$cache"
    rm -rf --one-file-system "$cache"
    retry 2 package-debootstrap debootstrap --variant=minbase bookworm "$cache" "$mirror"
    touch "$cache/.complete"
  fi
  rm -rf --one-file-system "$dir"
  cp -a "$cache" "$dir"
  debian_sources bookworm >"$dir/etc/apt/sources.list"
  cp -L /etc/resolv.conf "$dir/etc/resolv.conf"
}

debian_root_mount() {
  mount -t proc proc "$1/proc"
}

unmount_under() {
  local dir target
  dir=$(realpath -m "$1")
  # The deepest first.
  findmnt -rn -o TARGET | awk -v d="$dir/" 'index($0, d) == 1' | sort -r | while read -r target; do
    umount "$target" || umount -l "$target"
  done
}
