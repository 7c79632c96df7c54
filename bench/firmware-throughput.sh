#!/usr/bin/env bash
# Sends a 64 MiB firmware image with `quav firmware` to a file port and into a
# pipe, next to dd (512-byte writes, as quav's packages) and cat moving the
# same bytes to the same sinks. The three take turns in every round, so that
# the machine's load falls on all of them alike; the medians and their ratios
# are printed.
#
#   bench/firmware-throughput.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build/default}
rounds=${2:-7}
quav=$(realpath "$build/src/cli/quav")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

img=$work/image.bin
out=$work/out.bin
head -c $((64 * 1024 * 1024)) /dev/urandom > "$img"
sync

declare -A cmds=(
  [quav_file]="'$quav' -q --port file:'$out' firmware '$img'"
  [dd_file]="dd if='$img' of='$out' bs=512 status=none"
  [cat_file]="cat '$img' > '$out'"
  [quav_pipe]="'$quav' -q --port file:/dev/stdout firmware '$img' | cat > /dev/null"
  [dd_pipe]="dd if='$img' bs=512 status=none | cat > /dev/null"
  [cat_pipe]="cat '$img' | cat > /dev/null"
)
order=(quav_file dd_file cat_file quav_pipe dd_pipe cat_pipe)

# Wall seconds of one run.
wall() {
  /usr/bin/time -f %e -o "$work/time" bash -c "$1" >/dev/null 2>&1
  tail -1 "$work/time"
}

for name in "${order[@]}"; do bash -c "${cmds[$name]}" >/dev/null 2>&1; done  # warm-up
declare -A all
for _ in $(seq "$rounds"); do
  for name in "${order[@]}"; do all[$name]+="$(wall "${cmds[$name]}") "; done
done

median() { printf '%s\n' $1 | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

printf '%-20s %8s %8s %8s %9s %9s\n' "sink (64 MiB, s)" quav dd cat quav/dd quav/cat
for sink in file pipe; do
  q=$(median "${all[quav_$sink]}") d=$(median "${all[dd_$sink]}") c=$(median "${all[cat_$sink]}")
  printf '%-20s %8s %8s %8s %9s %9s\n' "$sink" "$q" "$d" "$c" "$(ratio "$q" "$d")" "$(ratio "$q" "$c")"
done
printf '(medians of %s rounds, taken in turn)\n' "$rounds"
