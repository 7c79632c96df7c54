#!/usr/bin/env bash
# How long `quav ports --names` (what the shell completion runs) takes with
# 10,000 and 20,000 [network] printers in the settings: every quav command
# reads and checks the whole table first, so the figure should double, not
# quadruple, from one to the other.
#
#   bench/network-settings.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build/default}
rounds=${2:-3}
quav=$(realpath "$build/src/cli/quav")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A settings file of N network printers, each with an address of its own.
settings() {
  awk -v n="$1" 'BEGIN {
    print "[network]"
    for (i = 0; i < n; i++)
      printf "printer-%05d = \"tcp:10.%d.%d.%d:9100\"\n", i, int(i / 65536) % 256, int(i / 256) % 256, i % 256
  }' > "$2"
}

# Milliseconds of one `quav ports --names` with the settings in $1.
names_ms() {
  local start=$(date +%s%N)
  "$quav" --config "$1" ports --names >/dev/null
  echo $((($(date +%s%N) - start) / 1000000))
}

printf '%-10s %10s %12s %16s\n' entries "size (KB)" "median (ms)" "ms / 10k median"
first=""
for n in 10000 20000; do
  settings "$n" "$work/settings.toml"
  size=$(( $(stat -c %s "$work/settings.toml") / 1024 ))
  times=()
  for _ in $(seq "$rounds"); do times+=("$(names_ms "$work/settings.toml")"); done
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  first=${first:-$median}
  printf '%-10s %10s %12s %16s\n' "$n" "$size" "$median" \
    "$(awk -v a="$median" -v b="$first" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')"
done
printf '(medians of %s rounds)\n' "$rounds"
