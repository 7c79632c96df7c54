#!/usr/bin/env bash
# How long `quav firmware` takes to end after SIGINT, SIGTERM or SIGHUP while
# the printer takes no data (a FIFO whose reader never reads), next to the
# same wait for `sleep`, which ends at once: the ratio is the cost of stopping
# cleanly.
#
#   bench/cancel-latency.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build/default}
rounds=${2:-5}
quav=$(realpath "$build/src/cli/quav")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((4 * 1024 * 1024)) /dev/urandom > "$work/image.bin"

# Milliseconds from the signal to the end of the process started by "$@".
latency() {
  local signal=$1; shift
  "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 0.5
  local start=$(date +%s%N)
  kill "-$signal" "$pid"
  wait "$pid" || true
  echo $((($(date +%s%N) - start) / 1000000))
}

printf '%-8s %12s %12s %8s\n' signal "quav (ms)" "sleep (ms)" ratio
for signal in INT TERM HUP; do
  q=() s=()
  for _ in $(seq "$rounds"); do
    rm -f "$work/printer"; mkfifo "$work/printer"
    sleep 30 < "$work/printer" >/dev/null 2>&1 &
    holder=$!
    q+=("$(latency "$signal" "$quav" --port "file:$work/printer" firmware "$work/image.bin")")
    kill "$holder" 2>/dev/null || true
    s+=("$(latency "$signal" sleep 30)")
  done
  mq=$(printf '%s\n' "${q[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  ms=$(printf '%s\n' "${s[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  printf '%-8s %12s %12s %8s\n' "SIG$signal" "$mq" "$ms" "$(awk -v a="$mq" -v b="$ms" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')"
done
printf '(medians of %s rounds; the limit is 1000 ms)\n' "$rounds"
