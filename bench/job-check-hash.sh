#!/usr/bin/env bash
# What pinning a large file costs: `quav job check` of a job of one printer (a
# `file:` port, never opened by a check) that pins one file, against
# `openssl dgst -sha256` of the same file. The file stays in the page cache
# (it is read whole once before the first round), so both measure hashing and
# reading from memory, not the disk. The two take turns in every round, so that
# the machine's load falls on both alike; the medians, the rate of each and
# their ratio are printed.
#
#   bench/job-check-hash.sh [BUILD_DIR] [ROUNDS] [MIB]
#   7 rounds of a 512 MiB file unless given
set -euo pipefail
build=${1:-build/default}
rounds=${2:-7}
mib=${3:-512}
quav=$(realpath "$build/src/cli/quav")
command -v openssl > /dev/null || { echo "job-check-hash.sh: needs the openssl command" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

img=$work/image.bin
bytes=$((mib * 1024 * 1024))
head -c "$bytes" /dev/urandom > "$img"
digest=$(openssl dgst -sha256 -r "$img" | cut -d' ' -f1)
printf 'version = 1\nname = "hash"\n[[file]]\nid = "fw"\npath = "%s"\nsha256 = "%s"\n[[printer]]\nname = "p1"\nport = "file:%s"\n[[step]]\nfirmware = "fw"\n' \
  "$img" "$digest" "$work/out.bin" > "$work/job.toml"
# Settings of this machine's user play no part.
export XDG_CONFIG_HOME=$work/config

declare -A cmds=(
  [quav_job_check]="'$quav' job check '$work/job.toml' > /dev/null"
  [openssl_dgst]="openssl dgst -sha256 '$img' > /dev/null"
)
order=(quav_job_check openssl_dgst)

now() { date +%s.%N; }
declare -A times
run() { # name: one timed run, which must succeed
  local start end
  start=$(now)
  eval "${cmds[$1]}" || { echo "job-check-hash.sh: $1 failed" >&2; exit 1; }
  end=$(now)
  times[$1]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') "
}
median() {
  tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'
}

# Warm: the file into the page cache, and each command once, untimed.
cat "$img" > /dev/null
for name in "${order[@]}"; do eval "${cmds[$name]}"; done

for ((round = 1; round <= rounds; round++)); do
  for name in "${order[@]}"; do run "$name"; done
done

echo "$mib MiB, $rounds rounds, file in the page cache"
declare -A medians
for name in "${order[@]}"; do
  medians[$name]=$(median "${times[$name]}")
  printf '  %-15s median %6.3f s  %7.0f MB/s   (%s)\n' "$name" "${medians[$name]}" \
    "$(awk -v b="$bytes" -v t="${medians[$name]}" 'BEGIN { print b / t / 1e6 }')" "${times[$name]% }"
done
printf '  quav job check / openssl dgst: %.2f\n' \
  "$(awk -v a="${medians[quav_job_check]}" -v b="${medians[openssl_dgst]}" 'BEGIN { print a / b }')"
