#!/usr/bin/env bash
# Sends a 64 MiB firmware image with `quav firmware` to a file port and into a
# pipe, next to dd (512-byte writes) and cat moving the same bytes to the same
# sinks, and prints the time ratios and quav's peak memory.
#
#   bench/firmware-throughput.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/default}
runs=${2:-5}
quav=$(realpath "$build/src/cli/quav")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

head -c $((64 * 1024 * 1024)) /dev/urandom > "$work/image.bin"
sync

# Median wall seconds of a shell command over $runs runs, after one warm-up.
median() {
  local cmd=$1 t times=()
  bash -c "$cmd" >/dev/null 2>&1
  for _ in $(seq "$runs"); do
    /usr/bin/time -f %e -o "$work/time" bash -c "$cmd" >/dev/null 2>&1
    times+=("$(tail -1 "$work/time")")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

img=$work/image.bin
out=$work/out.bin
declare -A secs
secs[quav_file]=$(median "'$quav' -q --port file:'$out' firmware '$img'")
secs[dd_file]=$(median "dd if='$img' of='$out' bs=512 status=none")
secs[cat_file]=$(median "cat '$img' > '$out'")
secs[quav_pipe]=$(median "'$quav' -q --port file:/dev/stdout firmware '$img' | cat > /dev/null")
secs[dd_pipe]=$(median "dd if='$img' bs=512 status=none | cat > /dev/null")
secs[cat_pipe]=$(median "cat '$img' | cat > /dev/null")

/usr/bin/time -f %M -o "$work/memory" "$quav" -q --port "file:$out" firmware "$img" >/dev/null 2>&1
peak_kib=$(tail -1 "$work/memory")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
printf '%-22s %8s %8s %8s %12s %12s\n' sink quav dd cat quav/dd quav/cat
for sink in file pipe; do
  q=${secs[quav_$sink]} d=${secs[dd_$sink]} c=${secs[cat_$sink]}
  printf '%-22s %8s %8s %8s %12s %12s\n' "$sink (64 MiB, s)" "$q" "$d" "$c" "$(ratio "$q" "$d")" "$(ratio "$q" "$c")"
done
printf 'quav peak memory: %s MiB (the image is held whole: 64 MiB)\n' "$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')"
