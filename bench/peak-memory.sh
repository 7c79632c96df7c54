#!/usr/bin/env bash
# Peak memory (maximum resident set) of `quav firmware` sending a 64 MiB and a
# 1 GiB image to a file port: the image is read while it is sent, so the
# figure should not grow with the image.
#
#   bench/peak-memory.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/default}
quav=$(realpath "$build/src/cli/quav")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-10s %14s %18s\n' image "peak (MiB)" "peak / 64 MiB peak"
first=""
for mib in 64 1024; do
  head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/image.bin"
  /usr/bin/time -f %M -o "$work/memory" "$quav" -q --port file:/dev/null firmware "$work/image.bin" >/dev/null
  peak=$(awk -v k="$(tail -1 "$work/memory")" 'BEGIN { printf "%.1f", k / 1024 }')
  first=${first:-$peak}
  printf '%-10s %14s %18s\n' "$mib MiB" "$peak" "$(awk -v a="$peak" -v b="$first" 'BEGIN { printf "%.2f", a / b }')"
  rm -f "$work/image.bin"
done
