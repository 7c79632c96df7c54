#!/usr/bin/env bash
# The job window against `quav job run`: the same job of one firmware step to
# N test printers on loopback, each taking data no faster than RATE bytes a
# second, sent by quav-jobs on a virtual display (Start and Quit pressed with
# xdotool) and by quav, taking turns. Shows each sender's processor time (user
# + system of its process, GNU time) and wall time, and how often the window
# redrew: the most redraws within any one second and the mean a second, from
# the window's own redraw log (QT_LOGGING_RULES quav.jobs.redraw). The
# window's wall time runs from its start, so it holds the check and the wait
# for the Start key too; quav's is the whole process.
#
# A round counts only when every test printer judged exactly one whole
# firmware of the image's size and the report says every printer ok;
# otherwise the round is FAILED and the script exits 1.
#
#   bench/job-window.sh [BUILD_DIR] [N] [MiB] [ROUNDS] [RATE]
#
# Defaults: build/default, 256 printers, 4 MiB, 3 rounds, 1048576 (1 MiB/s).
# Needs xvfb-run, xdotool, GNU time (scripts/install-deps.sh --with-tests).
set -euo pipefail
build=$(realpath "${1:-build/default}")
n=${2:-256}
mib=${3:-4}
rounds=${4:-3}
rate=${5:-1048576}

if [ "${QUAV_BENCH_ON_DISPLAY:-}" != 1 ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env QUAV_BENCH_ON_DISPLAY=1 "$0" "$build" "$n" "$mib" "$rounds" "$rate"
fi

jobs=$build/src/app-qt/quav-jobs
quav=$build/src/cli/quav
sim=$build/tools/printer-sim/quav-printer-sim
work=$(mktemp -d)
sims=()
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME"

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

image=$work/fw.bin
head -c $((mib * 1024 * 1024)) /dev/urandom > "$image"
size=$(stat -c %s "$image")

start_printers() {
  local i
  sims=()
  rm -f "$work"/sim*.err "$work"/sim*.out
  for i in $(seq "$n"); do
    "$sim" --listen 127.0.0.1:0 --rate "$rate" --count 1 > "$work/sim$i.out" 2> "$work/sim$i.err" &
    sims+=($!)
  done
  local deadline=$((SECONDS + 60))
  until [ "$(grep -l "printer ready on" "$work"/sim*.err 2>/dev/null | wc -l)" -eq "$n" ]; do
    [ $SECONDS -le $deadline ] || { echo "test printers did not start" >&2; return 1; }
    sleep 0.05
  done
  {
    printf 'version = 1\nname = "window bench"\n[[file]]\nid = "fw"\npath = "%s"\nsha256 = "%s"\n' \
      "$image" "$(sha256sum "$image" | cut -d' ' -f1)"
    for i in $(seq "$n"); do
      printf '[[printer]]\nname = "p%d"\nport = "%s"\n' "$i" "$(sed -n 's/.*printer ready on /tcp:/p' "$work/sim$i.err")"
    done
    printf '[[step]]\nfirmware = "fw"\n'
  } > "$work/job.toml"
}

# Every printer judged one whole firmware, and the report says every one ok.
judged_whole() {
  local pid bad=0 whole
  for pid in "${sims[@]}"; do wait "$pid" || bad=$((bad + 1)); done
  sims=()
  whole=$(cat "$work"/sim*.out | grep -c "^firmware $size bytes CRC=.* ok$" || true)
  [ "$bad" -eq 0 ] && [ "$whole" -eq "$n" ] && [ "$(grep -o '"outcome": *"ok"' "$1" | wc -l)" -ge "$n" ] ||
    { echo "FAILED: $bad of $n printers exited non-zero, $whole of $n got the whole image" >&2; return 1; }
}

report_finished() { grep -q '"finished": *true' "$1" 2>/dev/null; }

run_window() {
  rm -f "$work/window.json" "$work/redraws"
  local begin
  begin=$EPOCHREALTIME
  QT_LOGGING_RULES="quav.jobs.redraw.debug=true" QT_MESSAGE_PATTERN='%{time process} %{message}' \
    /usr/bin/time -f "%U %S" -o "$work/window.time" "$jobs" "$work/job.toml" --report "$work/window.json" \
    2> "$work/redraws" &
  app_pid=$!
  local window
  window=$(xdotool search --sync --onlyvisible --name '^QUAV Jobs' | head -n 1)
  until [ -e "$work/window.json" ]; do
    xdotool windowfocus --sync "$window" key alt+s 2>/dev/null || true
    sleep 0.2
  done
  until report_finished "$work/window.json"; do sleep 0.05; done
  window_wall=$(awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  xdotool windowfocus --sync "$window" key ctrl+q
  wait "$app_pid"
  app_pid=""
  window_cpu=$(tail -n 1 "$work/window.time" | awk '{ printf "%.2f", $1 + $2 }')
  # Most redraws within one second, and the mean a second over the window's life.
  read -r most mean < <(awk '/redraw/ { t[++k] = $1 }
      END { best = 0; j = 1
            for (i = 1; i <= k; i++) { while (t[i] - t[j] >= 1) j++; if (i - j + 1 > best) best = i - j + 1 }
            span = k > 1 ? t[k] - t[1] : 1; printf "%d %.1f\n", best, k / span }' "$work/redraws")
  judged_whole "$work/window.json"
}

run_cli() {
  local begin
  begin=$EPOCHREALTIME
  /usr/bin/time -f "%U %S" -o "$work/cli.time" "$quav" --quiet job run "$work/job.toml" --report "$work/cli.json" \
    > /dev/null 2>&1
  cli_wall=$(awk -v a="$begin" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  cli_cpu=$(tail -n 1 "$work/cli.time" | awk '{ printf "%.2f", $1 + $2 }')
  judged_whole "$work/cli.json"
}

echo "== $(nproc) processors, $(sed -n 's/^model name\t*: //p' /proc/cpuinfo | head -n 1); load before: $(cat /proc/loadavg)"
wcpu=() ccpu=() wwall=() cwall=() mosts=() means=() ratios=()
for round in $(seq "$rounds"); do
  start_printers
  run_window
  start_printers
  run_cli
  wcpu+=("$window_cpu") ccpu+=("$cli_cpu") wwall+=("$window_wall") cwall+=("$cli_wall")
  mosts+=("$most") means+=("$mean") ratios+=("$(ratio "$window_cpu" "$cli_cpu")")
  echo "round $round: window cpu $window_cpu s wall $window_wall s redraws max $most/s mean $mean/s; quav cpu $cli_cpu s wall $cli_wall s"
done
echo "== load after: $(cat /proc/loadavg)"
printf '%d printers, %d MiB firmware each at %d B/s, medians of %d rounds\n' "$n" "$mib" "$rate" "$rounds"
printf '| sender | cpu s | wall s |\n|---|---|---|\n'
printf '| quav-jobs (window) | %s | %s |\n' "$(median "${wcpu[@]}")" "$(median "${wwall[@]}")"
printf '| quav job run | %s | %s |\n' "$(median "${ccpu[@]}")" "$(median "${cwall[@]}")"
printf 'window cpu / quav cpu: %s (per round: %s)\n' "$(median "${ratios[@]}")" "${ratios[*]}"
printf 'redraws: at most %s in any one second (rounds: %s), mean %s a second\n' \
  "$(printf '%s\n' "${mosts[@]}" | sort -g | tail -n 1)" "${mosts[*]}" "$(median "${means[@]}")"
