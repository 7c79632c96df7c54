#!/bin/sh
# The real quav-jobs.exe on the display, given a job file in a folder whose
# name is not ASCII: its window is found by its title and shows the file as
# given, checked (Start enabled is not visible from outside; the plan is), and
# closes when asked.
#   job_window_smoke.sh WINE QUAV_JOBS.exe PROBE.exe
# Exit 77 (skipped) without a display.
wine=$1 app=$2 probe=$3
[ -n "${DISPLAY:-}" ] || { echo "no display (scripts/test-windows.sh starts Xvfb)"; exit 77; }
title='QUAV Jobs  1.6'
# The folder's name reaches Wine as UTF-8 only in a UTF-8 locale.
export LC_ALL=C.UTF-8
out=$(mktemp -d) || exit 1
app_pid=""
trap '[ -n "$app_pid" ] && kill $app_pid 2>/dev/null; rm -rf "$out"' EXIT

mkdir "$out/Grüße"
printf 'firmware' >"$out/Grüße/fw.bin"
{
  printf 'version = 1\n[[file]]\nid = "fw"\npath = "fw.bin"\nsha256 = "%s"\n' \
    "$(sha256sum "$out/Grüße/fw.bin" | cut -d' ' -f1)"
  printf '[[printer]]\nname = "café"\nport = "file:out.bin"\n[[step]]\nfirmware = "fw"\n'
} >"$out/Grüße/job.toml"
job="Z:$(echo "$out/Grüße/job.toml" | tr / '\\')"

"$wine" "$app" "$job" >/dev/null 2>&1 &
app_pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^QUAV Jobs  1\\.6\$" | head -n 1)
[ -n "$window" ] || { echo "no window titled '$title'"; exit 1; }
shown=1
for _ in $(seq 40); do
  "$wine" "$probe" shown "$title" "Job file: $job" && { shown=0; break; }
  sleep 0.25
done
[ $shown -eq 0 ] || { printf "the window does not show 'Job file: %s'\n" "$job"; exit 1; }
"$wine" "$probe" close "$title"
for _ in $(seq 50); do kill -0 $app_pid 2>/dev/null || break; sleep 0.2; done
! kill -0 $app_pid 2>/dev/null || { echo "the window did not close"; exit 1; }
app_pid=""
printf 'quav-jobs.exe opened %s and closed when asked\n' "$job"
