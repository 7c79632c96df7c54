#!/usr/bin/env bash
# What a send costs before its first byte: `quav --port file:OUT init` next to
# the shell writing the same ten bytes, and a 1 MiB and a 64 MiB firmware to a
# file next to dd copying the same framed stream in 512-byte writes (as quav's
# packages go). The pair takes turns in every round, so that the machine's
# load falls on both alike; the medians of wall milliseconds and their ratio
# are printed.
#
#   bench/startup.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build/default}
rounds=${2:-21}
quav=$(realpath "$build/src/cli/quav")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out.bin

# The framed streams dd copies: what quav itself writes for each image.
"$quav" -q --port "file:$work/init.bin" init >/dev/null
init_bytes=$(od -An -v -to1 "$work/init.bin" | xargs printf '\\%s')
for mib in 1 64; do
  head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/image$mib.bin"
  "$quav" -q --port "file:$work/framed$mib.bin" firmware "$work/image$mib.bin" >/dev/null
done
sync

declare -A cmds=(
  [init_quav]="'$quav' -q --port 'file:$out' init"
  [init_base]="sh -c 'printf \"$init_bytes\" > \"$out\"'"
  [fw1_quav]="'$quav' -q --port 'file:$out' firmware '$work/image1.bin'"
  [fw1_base]="dd if='$work/framed1.bin' of='$out' bs=512 status=none"
  [fw64_quav]="'$quav' -q --port 'file:$out' firmware '$work/image64.bin'"
  [fw64_base]="dd if='$work/framed64.bin' of='$out' bs=512 status=none"
)
declare -A label=([init]="init (10 B)" [fw1]="firmware 1 MiB" [fw64]="firmware 64 MiB")
declare -A base_name=([init]="sh -c printf" [fw1]="dd bs=512" [fw64]="dd bs=512")

# Wall milliseconds of one run of a command line, without a shell of its own
# in the figure: the line is run by eval in this one.
wall() {
  local start=$EPOCHREALTIME
  eval "$1" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }'
}

# Every run must leave quav's stream: a faster run that sent less is no figure.
check() {
  cmp -s "$out" "$1" || { echo "startup.sh: $2 did not write the expected stream" >&2; exit 1; }
}

median() { printf '%s\n' $1 | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

printf '%-18s %10s %10s %-14s %7s\n' "send" "quav (ms)" "base (ms)" "base" ratio
for what in init fw1 fw64; do
  expected=$work/init.bin
  [ "$what" = fw1 ] && expected=$work/framed1.bin
  [ "$what" = fw64 ] && expected=$work/framed64.bin
  runs=$rounds
  [ "$what" = fw64 ] && runs=$(((rounds + 2) / 3))
  wall "${cmds[${what}_quav]}" >/dev/null; wall "${cmds[${what}_base]}" >/dev/null  # warm-up
  check "$expected" "quav"
  q="" b=""
  for _ in $(seq "$runs"); do
    q+="$(wall "${cmds[${what}_quav]}") "
    b+="$(wall "${cmds[${what}_base]}") "
  done
  check "$expected" "${base_name[$what]}"
  qm=$(median "$q") bm=$(median "$b")
  printf '%-18s %10s %10s %-14s %7s\n' "${label[$what]}" "$qm" "$bm" "${base_name[$what]}" "$(ratio "$qm" "$bm")"
done
printf '(medians of %s rounds, %s for 64 MiB, quav and its base taken in turn)\n' "$rounds" "$(((rounds + 2) / 3))"
