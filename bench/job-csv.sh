#!/usr/bin/env bash
# Time `quav job check` takes on a job whose printers come from a CSV of N
# rows (file: printers, so no network is touched): reading the list,
# checking every name and resolving every port.
#
#   bench/job-csv.sh [BUILD_DIR] [N]     (1000 rows unless given)
set -euo pipefail
build=${1:-build/default}
n=${2:-1000}
quav=$(realpath "$build/src/cli/quav")
work=$(mktemp -d "${TMPDIR:-/var/tmp}/job-csv.XXXXXX")
trap 'rm -rf "$work"' EXIT
{
  printf '\xEF\xBB\xBFname,port,uuid\r\n'
  for i in $(seq "$n"); do
    printf '"line 3 ""%d""",file:%s/out/p%d.bin,\r\n' "$i" "$work" "$i"
  done
} > "$work/printers.csv"
mkdir "$work/out"
printf 'version = 1\n[[printer_list]]\ncsv = "printers.csv"\n[[step]]\ninit = true\n' > "$work/job.toml"
printf '' > "$work/settings.toml"
start=$(date +%s.%N)
"$quav" --config "$work/settings.toml" job check "$work/job.toml" > "$work/check.out" 2>&1 ||
  { echo "quav job check failed:" >&2; tail -3 "$work/check.out" >&2; exit 1; }
end=$(date +%s.%N)
grep -q "^Printers ($n)" "$work/check.out" || { echo "the plan does not hold $n printers" >&2; exit 1; }
awk -v n="$n" -v s="$start" -v e="$end" 'BEGIN { printf "%d CSV rows checked in %.3f s\n", n, e - s }'
