#!/usr/bin/env bash
# Many printers at once: `quav job run` against what people do without it,
# `xargs -P N` of single sends (the baseline a built-in runner must match) and,
# at N = 8, a loop of single sends one after the other. N test printers listen
# on loopback, each taking data no faster than RATE bytes a second, and every
# one gets the same firmware. The clock stops when the last printer has taken
# the last byte and closed its side. For the job it also shows processor time,
# peak memory, and the most descriptors and threads it held at once; for xargs,
# the processor time of all its sends. The ideal is the image's size / RATE.
#
#   bench/fleet.sh [BUILD_DIR] [RATE] [N:MiB ...]
#   RATE in bytes a second, 1 MiB/s unless given; the printers and image sizes
#   measured, 8:4 64:4 256:1 unless given
set -euo pipefail
build=${1:-build/default}
rate=${2:-1048576}
scenarios=("${@:3}")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(8:4 64:4 256:1)
quav=$(realpath "$build/src/cli/quav")
sim=$(realpath "$build/tools/printer-sim/quav-printer-sim")
work=$(mktemp -d)
sims=()
cleanup() {
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

now() { date +%s.%N; }

# Starts N paced test printers, each for one item; their addresses in $work/ports.
start_printers() {
  local n=$1
  sims=()
  : > "$work/ports"
  for i in $(seq "$n"); do
    "$sim" --listen 127.0.0.1:0 --rate "$rate" --count 1 > /dev/null 2> "$work/sim$i.err" &
    sims+=($!)
  done
  for i in $(seq "$n"); do
    until grep -q "printer ready on" "$work/sim$i.err" 2>/dev/null; do sleep 0.05; done
    sed -n 's/.*printer ready on /tcp:/p' "$work/sim$i.err" | head -1 >> "$work/ports"
  done
}

# Waits for every test printer to have taken its item and closed; fails when
# one judged its stream not whole.
wait_printers() {
  local bad=0
  for pid in "${sims[@]}"; do wait "$pid" || bad=1; done
  sims=()
  return $bad
}

write_job() {
  local image=$1
  {
    printf 'version = 1\nname = "fleet"\n[[file]]\nid = "fw"\npath = "%s"\nsha256 = "%s"\n' \
      "$image" "$(sha256sum "$image" | cut -d' ' -f1)"
    local i=0
    while read -r port; do
      i=$((i + 1))
      printf '[[printer]]\nname = "p%d"\nport = "%s"\n' "$i" "$port"
    done < "$work/ports"
    printf '[[step]]\nfirmware = "fw"\n'
  } > "$work/job.toml"
}

# Samples the job's descriptors and threads while it runs: "FDS THREADS".
sample() {
  local parent=$1 pid="" fds=0 threads=0
  while kill -0 "$parent" 2>/dev/null; do
    [ -z "$pid" ] && pid=$(pgrep -P "$parent" -x quav || true)
    if [ -n "$pid" ] && [ -d "/proc/$pid" ]; then
      local f t
      # The job may end between two looks.
      f=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l || true)
      t=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      [ "$f" -gt "$fds" ] && fds=$f
      [ "${t:-0}" -gt "$threads" ] && threads=$t
    fi
    sleep 0.05
  done
  echo "$fds $threads"
}

# Each run sets `elapsed`: seconds from its start until the last printer
# closed. (Not in a subshell: the printers are this shell's children.)
elapsed=0
stop_clock() { elapsed=$(awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'); }

run_job() {
  local start; start=$(now)
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$quav" --json job run "$work/job.toml" > "$work/job.out" 2>&1 &
  local timer=$!
  sample "$timer" > "$work/sampled" &
  local sampler=$!
  wait "$timer" || { echo "quav job run failed:" >&2; tail -3 "$work/job.out" >&2; exit 1; }
  wait_printers || { echo "a printer got a stream that was not whole" >&2; exit 1; }
  stop_clock "$start"
  wait "$sampler"
}

run_xargs() {
  local image=$1 n=$2 start; start=$(now)
  # Its processor time is that of every single send it waited for.
  /usr/bin/time -f "%U %S" -o "$work/xargs-time" \
    xargs -P "$n" -I{} "$quav" -q --port {} firmware "$image" < "$work/ports" > /dev/null 2>&1
  wait_printers || { echo "a printer got a stream that was not whole" >&2; exit 1; }
  stop_clock "$start"
}

run_loop() {
  local image=$1 start; start=$(now)
  while read -r port; do "$quav" -q --port "$port" firmware "$image" > /dev/null 2>&1; done < "$work/ports"
  wait_printers || { echo "a printer got a stream that was not whole" >&2; exit 1; }
  stop_clock "$start"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

printf 'rate %s B/s per printer\n' "$rate"
printf '%5s %6s %8s %8s %8s %8s %9s %9s %9s %5s %7s %9s %9s %9s %9s\n' \
  N image ideal job xargs loop "job/xargs" "job/ideal+1" "loop/job" fds threads "cpu (s)" "xargs cpu" "peak MiB" "MiB/run"
for scenario in "${scenarios[@]}"; do
  n=${scenario%%:*} mib=${scenario##*:}
  image="$work/image-$mib.bin"
  [ -f "$image" ] || head -c $((mib * 1024 * 1024)) /dev/urandom > "$image"
  ideal=$(awk -v s=$((mib * 1024 * 1024)) -v r="$rate" 'BEGIN { printf "%.2f", s / r }')

  start_printers "$n"; write_job "$image"
  run_job; job=$elapsed
  read -r user sys peak < "$work/time"
  read -r fds threads < "$work/sampled"
  start_printers "$n"
  run_xargs "$image" "$n"; xargs_time=$elapsed
  read -r xuser xsys < "$work/xargs-time"
  loop="-"
  if [ "$n" -eq 8 ]; then start_printers "$n"; run_loop "$image"; loop=$elapsed; fi

  printf '%5s %5sM %8s %8s %8s %8s %9s %9s %9s %5s %7s %9s %9s %9s %9s\n' \
    "$n" "$mib" "$ideal" "$job" "$xargs_time" "$loop" "$(ratio "$job" "$xargs_time")" \
    "$(ratio "$job" "$(awk -v i="$ideal" 'BEGIN { print i + 1 }')")" \
    "$([ "$loop" = - ] && echo - || ratio "$loop" "$job")" "$fds" "$threads" \
    "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')" \
    "$(awk -v u="$xuser" -v s="$xsys" 'BEGIN { printf "%.2f", u + s }')" \
    "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')" \
    "$(awk -v k="$peak" -v n="$n" 'BEGIN { printf "%.2f", (k / 1024 - 16) / n }')"
done
echo "targets at N = 64, 4 MiB: job/xargs <= 1.1, job/(ideal+1) <= 1.2; peak <= 16 MiB + 0.5 MiB a printer"
