#!/usr/bin/env bash
# How long `quav firmware` takes to end after SIGINT, SIGTERM or SIGHUP while
# the printer takes no data (a FIFO whose reader never reads), next to the
# same wait for `sleep`, which ends at once: the anchor is what ending costs
# any process here (the signal, the exit, the reaping), and quav - sleep is
# the cost of stopping cleanly.
#
# Both are started with the signals' default actions: a background command of
# a script begins with SIGINT ignored, so a plain `sleep 30 &` would outlive
# SIGINT and the anchor would read as its whole 30 s.
#
#   bench/cancel-latency.sh [BUILD_DIR] [ROUNDS]
#
# Needs: bash 5, coreutils 8.31 or later (env --default-signal). Each round
# signals quav, then sleep; the ratio is the median of the rounds' own ratios.
# Milliseconds are medians of ROUNDS (5 unless given); the limit for quav is
# 1000 ms. The machine and its load before and after are printed with them.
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
  env --default-signal=INT,TERM,HUP "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || { echo "$* ended before the signal" >&2; exit 1; }
  local start=$EPOCHREALTIME
  kill "-$signal" "$pid"
  wait "$pid" || true
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", (b - a) * 1000 }'
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf 'machine: %s processors, %s; load before: %s\n' "$(nproc)" \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)" "$(cat /proc/loadavg)"
printf '%-8s %12s %12s %14s %8s\n' signal "quav (ms)" "sleep (ms)" "quav - sleep" ratio
for signal in INT TERM HUP; do
  q=() s=() r=()
  for _ in $(seq "$rounds"); do
    rm -f "$work/printer"; mkfifo "$work/printer"
    sleep 30 < "$work/printer" >/dev/null 2>&1 &
    holder=$!
    a=$(latency "$signal" "$quav" --port "file:$work/printer" firmware "$work/image.bin")
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    b=$(latency "$signal" sleep 30)
    q+=("$a") s+=("$b") r+=("$(awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "n/a" }')")
  done
  mq=$(median "${q[@]}") ms=$(median "${s[@]}")
  printf '%-8s %12s %12s %14s %8s\n' "SIG$signal" "$mq" "$ms" \
    "$(awk -v a="$mq" -v b="$ms" 'BEGIN { printf "%.1f", a - b }')" "$(median "${r[@]}")"
done
printf '(medians of %s rounds; the limit is 1000 ms) load after: %s\n' "$rounds" "$(cat /proc/loadavg)"
