#!/usr/bin/env bash
# Many printers at once: `quav job run` against what people do without it,
# `xargs -P N` of single sends (the baseline a built-in runner must match) and,
# for N <= 8, a loop of single sends one after the other. N test printers
# listen on loopback, each taking data no faster than RATE bytes a second (or
# as fast as they can with --unpaced), and each gets the same firmware.
#
# Every round starts fresh printers and runs the job, then xargs (then the
# loop), one after the other, so each ratio is taken pair by pair from runs
# that saw the same machine; the row shows the medians over the rounds.
#
# The clock of a run starts before the sender starts and stops when the sender
# has ended and every test printer has taken the last byte, closed its side
# and exited (data can still sit in the system's socket buffers when a sender
# exits). Each test printer judges its stream whole: a run counts only when
# every printer exits 0 having reported exactly one well-formed firmware item
# of the image's size, and the sender exits 0. Otherwise the case is reported
# as FAILED, with no figures, and the script exits 1 at the end.
#
#   bench/fleet.sh [--unpaced | --rate B] [--rounds R] [BUILD_DIR] [N:MiB ...]
#
#   --rate B     bytes a second each printer takes, 1048576 (1 MiB/s) unless given
#   --unpaced    printers take data as fast as they can; there is no ideal, so
#                the job is compared with xargs only
#   --rounds R   paired rounds per case, 5 unless given
#   N:MiB        printers and image size, 64:4 256:4 1024:1 unless given
#
# Needs: bash 5, GNU time (/usr/bin/time, package `time`), coreutils, awk,
# procps (pgrep). N printers need about 2N + 64 descriptors in the job: the
# soft limit is raised to the hard one, and a case that cannot fit says so.
#
# FLEET_SIM_ARGS adds options to every test printer, e.g. "--reset-after
# 100000" to see a run that must be reported as FAILED.
#
# Columns (medians over the rounds; wall times in seconds):
#   ideal        the image's size / RATE: every printer at once, each at its
#                pace (the job has one firmware step, so no restart wait adds)
#   job, xargs   wall time of `quav job run` and of `xargs -P N` of sends
#   job/ideal+1  job / (ideal + 1 s), per round; "-" when unpaced
#   job/xargs    per pair
#   cpu, xcpu    user + system seconds of the job process, and of xargs with
#                every send it waited for (the whole process tree)
#   cpu/xcpu     per pair
#   peak         the job's maximum resident set, MiB
#   one          the same for a job of one printer with the same image, MiB
#   /printer     (peak - one) / N: what each further running printer costs
#   fds, thr     the most descriptors and threads the job held at once
#   loop         (N <= 8 only) a loop of single sends, and loop/job per pair
# Machine (processors, model) and load average before and after each case are
# printed with it; the machine may be shared, so quote both.
set -euo pipefail

rate=1048576
rounds=5
while [ $# -gt 0 ]; do
  case $1 in
    --unpaced) rate=0; shift ;;
    --rate) rate=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --help|-h) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fleet.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) break ;;
  esac
done
build=${1:-build/default}
scenarios=("${@:2}")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(64:4 256:4 1024:1)
[ "$rate" -gt 0 ] 2>/dev/null || rate=0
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

now() { echo "$EPOCHREALTIME"; }
since() { awk -v a="$1" -v b="$ended" 'BEGIN { printf "%.3f", b - a }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
cpu_of() { awk '{ printf "%.2f", $1 + $2 }' "$1"; }
mib_of() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# Why N printers cannot run here, or nothing.
limits_problem() {
  local n=$1 fds procs ports
  fds=$(ulimit -n) procs=$(ulimit -u)
  read -r lo hi < /proc/sys/net/ipv4/ip_local_port_range
  ports=$((hi - lo))
  if [ "$fds" != unlimited ] && [ "$fds" -lt $((2 * n + 64)) ]; then
    echo "needs $((2 * n + 64)) descriptors, the hard limit is $fds (raise it: ulimit -Hn as root, or limits.conf)"
  elif [ "$procs" != unlimited ] && [ "$procs" -lt $((2 * n + 256)) ]; then
    echo "needs about $((2 * n + 256)) processes (N printers and N sends), ulimit -u is $procs"
  elif [ "$ports" -lt $((4 * n)) ]; then
    echo "needs about $((4 * n)) local ports a round, ip_local_port_range gives $ports"
  fi
}

# Starts N test printers, each for one item; their addresses in $work/ports.
start_printers() {
  local n=$1 i pace=() extra=()
  [ "$rate" -gt 0 ] && pace=(--rate "$rate")
  read -r -a extra <<< "${FLEET_SIM_ARGS:-}"
  pace+=("${extra[@]}")
  sims=()
  rm -f "$work"/sim*.err "$work"/sim*.out
  for i in $(seq "$n"); do
    "$sim" --listen 127.0.0.1:0 "${pace[@]}" --count 1 > "$work/sim$i.out" 2> "$work/sim$i.err" &
    sims+=($!)
  done
  local deadline=$((SECONDS + 60))
  until [ "$(grep -l "printer ready on" "$work"/sim*.err 2>/dev/null | wc -l)" -eq "$n" ]; do
    if [ $SECONDS -gt $deadline ]; then echo "test printers did not start" >&2; return 1; fi
    sleep 0.05
  done
  for i in $(seq "$n"); do sed -n 's/.*printer ready on /tcp:/p' "$work/sim$i.err"; done > "$work/ports"
}

# Waits for every test printer to end and judges the run: `problem` is empty
# when every printer exited 0 with one well-formed firmware item of SIZE
# bytes, else what went wrong; `ended` is when the last one had exited. Those
# still running GRACE seconds after the call are stopped. (Not in a subshell:
# the printers are this shell's children. The shell reaps them as they end,
# so kill -0 fails from then on.)
ended=0
judge_printers() {
  local size=$1 grace=$2 bad=0 pid i=0 n=${#sims[@]} whole deadline=$((EPOCHSECONDS + $2))
  while [ "$i" -lt "$n" ]; do
    if ! kill -0 "${sims[$i]}" 2>/dev/null; then i=$((i + 1))
    elif [ "$EPOCHSECONDS" -ge "$deadline" ]; then break
    else sleep 0.01; fi
  done
  ended=$EPOCHREALTIME
  [ "$i" -eq "$n" ] || kill "${sims[@]:$i}" 2>/dev/null || true
  for pid in "${sims[@]}"; do wait "$pid" || bad=$((bad + 1)); done
  sims=()
  whole=$(awk -v want="firmware $size bytes" '
      FNR == 1 && NR > 1 { good += lines == 1 && ok; lines = 0; ok = 0 }
      { lines++; ok = index($0, want " CRC=") == 1 && / ok$/ }
      END { if (NR) good += lines == 1 && ok; print good + 0 }' "$work"/sim*.out)
  problem=""
  if [ "$bad" -gt 0 ] || [ "$whole" -ne "$n" ]; then
    problem="$bad of $n printers exited non-zero, $whole of $n got the whole image"
  fi
}

write_job() {
  local image=$1 ports=$2
  {
    printf 'version = 1\nname = "fleet"\n[[file]]\nid = "fw"\npath = "%s"\nsha256 = "%s"\n' \
      "$image" "$(sha256sum "$image" | cut -d' ' -f1)"
    awk '{ printf "[[printer]]\nname = \"p%d\"\nport = \"%s\"\n", NR, $0 }' "$ports"
    printf '[[step]]\nfirmware = "fw"\n'
  } > "$work/job.toml"
}

# Samples the job's descriptors and threads while it runs: "FDS THREADS".
# Builtins only but the sleep, so that it takes little from the runs.
sample() {
  local parent=$1 pid="" fds=0 threads=0 key value
  while kill -0 "$parent" 2>/dev/null; do
    [ -z "$pid" ] && pid=$(pgrep -P "$parent" -x quav || true)
    if [ -n "$pid" ] && [ -d "/proc/$pid" ]; then
      local f=(/proc/"$pid"/fd/*)
      [ -e "${f[0]}" ] && [ ${#f[@]} -gt "$fds" ] && fds=${#f[@]}
      while read -r key value _; do
        [ "$key" = Threads: ] && [ "$value" -gt "$threads" ] && threads=$value
      done < "/proc/$pid/status" 2>/dev/null || true
    fi
    sleep 0.05
  done
  echo "$fds $threads"
}

# Each run sets `wall` and `problem` (empty when the run counts) and leaves
# GNU time's "user sys [maxrss]" in $work/time; `wall` runs from the
# sender's start to the last printer's end.
wall=0 problem=""
run_job() {
  local size=$1 grace=$2 start rc=0
  start=$(now)
  /usr/bin/time -f "%U %S %M" -o "$work/time" "$quav" --json job run "$work/job.toml" > "$work/job.out" 2>&1 &
  local timer=$!
  sample "$timer" > "$work/sampled" &
  local sampler=$!
  wait "$timer" || rc=$?
  judge_printers "$size" "$grace"
  wall=$(since "$start")
  wait "$sampler"
  [ "$rc" -eq 0 ] || problem="quav job run exited $rc ($(tail -1 "$work/job.out" | cut -c1-200)); $problem"
}

run_xargs() {
  local image=$1 n=$2 size=$3 grace=$4 start rc=0
  start=$(now)
  /usr/bin/time -f "%U %S" -o "$work/time" \
    xargs -P "$n" -I{} "$quav" -q --port {} firmware "$image" < "$work/ports" > "$work/xargs.out" 2>&1 || rc=$?
  judge_printers "$size" "$grace"
  wall=$(since "$start")
  [ "$rc" -eq 0 ] || problem="xargs exited $rc ($(head -1 "$work/xargs.out" | cut -c1-200)); $problem"
}

run_loop() {
  local image=$1 size=$2 grace=$3 start rc=0 port
  start=$(now)
  while read -r port; do
    "$quav" -q --port "$port" firmware "$image" > /dev/null 2>&1 || rc=$?
  done < "$work/ports"
  judge_printers "$size" "$grace"
  wall=$(since "$start")
  [ "$rc" -eq 0 ] || problem="a send in the loop exited $rc; $problem"
}

machine() {
  printf 'machine: %s processors, %s, %s GiB\n' "$(nproc)" \
    "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)" \
    "$(awk '/^MemTotal/ { printf "%.0f", $2 / 1048576 }' /proc/meminfo)"
}

machine
if [ "$rate" -gt 0 ]; then printf 'printers paced at %s B/s each, %s rounds a case\n' "$rate" "$rounds"
else printf 'printers unpaced, %s rounds a case\n' "$rounds"; fi
header=$(printf '%5s %5s %6s %7s %7s %11s %9s %7s %7s %8s %6s %6s %8s %5s %5s %6s %8s' \
  N image ideal job xargs "job/ideal+1" job/xargs cpu xcpu cpu/xcpu peak one /printer fds thr loop loop/job)
failed=0
for scenario in "${scenarios[@]}"; do
  n=${scenario%%:*} mib=${scenario##*:}
  size=$((mib * 1024 * 1024))
  echo
  echo "== $n printers x $mib MiB, load before: $(cat /proc/loadavg)"
  if why=$(limits_problem "$n") && [ -n "$why" ]; then
    echo "SKIPPED: $n printers $why"; failed=1; continue
  fi
  image="$work/image-$mib.bin"
  [ -f "$image" ] || head -c "$size" /dev/urandom > "$image"
  if [ "$rate" -gt 0 ]; then
    ideal=$(awk -v s="$size" -v r="$rate" 'BEGIN { printf "%.2f", s / r }')
    grace=$(awk -v i="$ideal" 'BEGIN { printf "%d", i + 15 }')
  else
    ideal=- grace=15
  fi
  case_start=$SECONDS

  # One printer with the same image: the floor the per-printer memory is taken from.
  start_printers 1; write_job "$image" "$work/ports"; run_job "$size" "$grace"
  if [ -n "$problem" ]; then echo "FAILED: the job of one printer: $problem"; failed=1; continue; fi
  read -r _ _ one_kib < "$work/time"

  J=() X=() L=() JI=() JX=() C=() XC=() CX=() P=() F=() T=() LJ=() fail=""
  for r in $(seq "$rounds"); do
    start_printers "$n"; write_job "$image" "$work/ports"; run_job "$size" "$grace"
    [ -z "$problem" ] || { fail="round $r, job: $problem"; break; }
    j=$wall; read -r _ _ peak < "$work/time"; c=$(cpu_of "$work/time"); read -r fds thr < "$work/sampled"
    start_printers "$n"; run_xargs "$image" "$n" "$size" "$grace"
    [ -z "$problem" ] || { fail="round $r, xargs: $problem"; break; }
    x=$wall; xc=$(cpu_of "$work/time")
    line=$(printf '  round %d: job %s s, xargs %s s, cpu %s / %s s, peak %s MiB' "$r" "$j" "$x" "$c" "$xc" "$(mib_of "$peak")")
    if [ "$n" -le 8 ]; then
      start_printers "$n"; run_loop "$image" "$size" "$grace"
      [ -z "$problem" ] || { fail="round $r, loop: $problem"; break; }
      L+=("$wall"); LJ+=("$(ratio "$wall" "$j")"); line+=", loop $wall s"
    fi
    echo "$line"
    J+=("$j") X+=("$x") C+=("$c") XC+=("$xc") P+=("$peak") F+=("$fds") T+=("$thr")
    JX+=("$(ratio "$j" "$x")") CX+=("$(ratio "$c" "$xc")")
    [ "$ideal" = - ] || JI+=("$(awk -v j="$j" -v i="$ideal" 'BEGIN { printf "%.2f", j / (i + 1) }')")
  done
  if [ -n "$fail" ]; then
    echo "FAILED: $fail"
    failed=1
  else
    peak=$(median "${P[@]}")
    echo "$header"
    printf '%5s %4sM %6s %7s %7s %11s %9s %7s %7s %8s %6s %6s %8s %5s %5s %6s %8s\n' \
      "$n" "$mib" "$ideal" "$(median "${J[@]}")" "$(median "${X[@]}")" \
      "$([ "$ideal" = - ] && echo - || median "${JI[@]}")" "$(median "${JX[@]}")" \
      "$(median "${C[@]}")" "$(median "${XC[@]}")" "$(median "${CX[@]}")" \
      "$(mib_of "$peak")" "$(mib_of "$one_kib")" \
      "$(awk -v p="$peak" -v o="$one_kib" -v n="$n" 'BEGIN { printf "%.3f", (p - o) / 1024 / n }')" \
      "$(median "${F[@]}")" "$(median "${T[@]}")" \
      "$([ "$n" -le 8 ] && median "${L[@]}" || echo -)" "$([ "$n" -le 8 ] && median "${LJ[@]}" || echo -)"
  fi
  echo "== load after: $(cat /proc/loadavg); the case took $((SECONDS - case_start)) s"
done
exit "$failed"
