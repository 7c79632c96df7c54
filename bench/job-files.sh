#!/usr/bin/env bash
# Peak memory and processor time of `quav job run` sending one image to N
# file: printers at once (each a plain file of its own, so the disk, not a
# paced printer, sets the pace): what a job holds per running printer, and
# what it spends beyond writing.
#
#   bench/job-files.sh [BUILD_DIR] [N] [MiB]     (256 printers, 1 MiB unless given)
set -euo pipefail
build=${1:-build/default}
n=${2:-256}
mib=${3:-1}
quav=$(realpath "$build/src/cli/quav")
work=$(mktemp -d "${TMPDIR:-/var/tmp}/job-files.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/image.bin"
{
  printf 'version = 1\nname = "files"\n[[file]]\nid = "fw"\npath = "image.bin"\nsha256 = "%s"\n' \
    "$(sha256sum "$work/image.bin" | cut -d' ' -f1)"
  for i in $(seq "$n"); do
    printf '[[printer]]\nname = "p%d"\nport = "file:%s/out/p%d.bin"\n' "$i" "$work" "$i"
  done
  printf '[[step]]\nfirmware = "fw"\n'
} > "$work/job.toml"
printf '' > "$work/settings.toml"
start=$(date +%s.%N)
/usr/bin/time -f "%U %S %M" -o "$work/time" "$quav" --config "$work/settings.toml" -q --json job run "$work/job.toml" \
  > "$work/job.out" 2>&1 || { echo "quav job run failed:" >&2; tail -3 "$work/job.out" >&2; exit 1; }
end=$(date +%s.%N)
read -r user sys peak < <(tail -1 "$work/time")
printf '%-5s %-5s %10s %10s %10s %12s %16s\n' N MiB "wall (s)" "user (s)" "sys (s)" "peak (MiB)" "KiB per printer"
awk -v n="$n" -v m="$mib" -v s="$start" -v e="$end" -v u="$user" -v y="$sys" -v k="$peak" \
  'BEGIN { printf "%-5d %-5d %10.2f %10.2f %10.2f %12.1f %16.1f\n", n, m, e - s, u, y, k / 1024, k / n }'
