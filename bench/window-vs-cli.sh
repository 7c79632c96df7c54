#!/usr/bin/env bash
# Sends a 20 MiB firmware image to LPT1 mapped to a file, once through the
# desktop tool on a virtual display (driven with xdotool) and once with
# `quav firmware`, and prints the wall times and their ratio.
#
#   bench/window-vs-cli.sh [BUILD_DIR] [RUNS]
#
# The window's time runs from the Return that accepts the file in the
# open-file dialog until every byte is in the file and the progress window
# has gone; quav's is the whole process. Each figure is the median of RUNS.
# Needs xvfb-run and xdotool (scripts/install-deps.sh --with-tests).
set -euo pipefail
build=$(realpath "${1:-build/default}")
runs=${2:-3}
app=$build/src/app-qt/quav-download-tool
quav=$build/src/cli/quav

if [ "${QUAV_BENCH_ON_DISPLAY:-}" != 1 ]; then
  exec xvfb-run -a -s "-screen 0 800x600x24" env QUAV_BENCH_ON_DISPLAY=1 "$0" "$build" "$runs"
fi

work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/quav-download-tool"
out=$work/lpt1.bin
config=$XDG_CONFIG_HOME/quav-download-tool/settings.toml
printf '[ports]\nLPT1 = "%s"\n' "$out" > "$config"
image=$work/firmware.bin
head -c $((20 * 1024 * 1024)) /dev/urandom > "$image"

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

# quav, and the size of the stream it writes: the window must write the same.
: > "$out"
"$quav" --config "$config" -q --port LPT1 firmware "$image" >/dev/null
expected=$(stat -c %s "$out")
cli_times=()
for _ in $(seq "$runs"); do
  : > "$out"
  start=$(now)
  "$quav" --config "$config" -q --port LPT1 firmware "$image" >/dev/null
  cli_times+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')")
done

"$app" >/dev/null 2>&1 &
app_pid=$!
window=$(xdotool search --sync --onlyvisible --name '^QUAV Download Tool' | head -n 1)
sleep 1
# Connection Port: LPT1, typed into the list.
xdotool mousemove --window "$window" 220 34 click 1
xdotool key --delay 30 ctrl+a
xdotool type --delay 30 LPT1
xdotool key Return

window_times=()
for _ in $(seq "$runs"); do
  : > "$out"
  xdotool mousemove --window "$window" 88 27 click 1
  dialog=$(xdotool search --sync --onlyvisible --name '^Open' | head -n 1)
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 10 "$image"
  sleep 0.3
  start=$(now)
  xdotool key Return
  while [ "$(stat -c %s "$out")" -lt "$expected" ]; do sleep 0.005; done
  while xdotool search --onlyvisible --name '^Progress' >/dev/null 2>&1; do sleep 0.005; done
  window_times+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')")
  sleep 0.5
done

cli=$(printf '%s\n' "${cli_times[@]}" | median)
win=$(printf '%s\n' "${window_times[@]}" | median)
printf 'firmware of 20 MiB to LPT1 (a file), median of %s runs\n' "$runs"
printf '  quav:   %s s   (runs: %s)\n' "$cli" "${cli_times[*]}"
printf '  window: %s s   (runs: %s)\n' "$win" "${window_times[*]}"
printf '  window/quav: %s\n' "$(awk -v w="$win" -v c="$cli" 'BEGIN { printf "%.2f", w / c }')"
