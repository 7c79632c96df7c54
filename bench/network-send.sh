#!/usr/bin/env bash
# Processor time per MiB of a network firmware send, against a raw copy of
# the same framed bytes: `quav firmware` over tcp:127.0.0.1 next to
# `socat -u FILE TCP:...` and `nc -N ... < FILE`, each to the test printer,
# which judges every stream whole (a round whose printer does not report the
# firmware whole fails the benchmark). Rounds alternate between the three;
# the figures are medians. Then a paced case: the printer takes 1 MiB/s, and
# the wall time from the start of the sender to the printer's end (it has
# read the last byte and closed its side) is compared for quav and nc -N.
#
#   bench/network-send.sh [BUILD_DIR] [SIZE_MIB] [ROUNDS] [PACED_MIB] [PACED_ROUNDS]
#
# Needs socat, netcat-openbsd (nc -N) and python3 (the sender's own
# processor time, to the microsecond, from getrusage of its child):
#   apt-get install socat netcat-openbsd python3
set -euo pipefail
build=${1:-build/default}
size_mib=${2:-256}
rounds=${3:-5}
paced_mib=${4:-8}
paced_rounds=${5:-3}
quav=$(realpath "$build/src/cli/quav")
sim=$(realpath "$build/tools/printer-sim/quav-printer-sim")
for tool in socat nc python3; do
  command -v "$tool" >/dev/null || { echo "network-send: $tool is missing" >&2; exit 2; }
done
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
: > "$work/settings.toml"

# The printer on a free port; sets $port and $sim_pid. Arguments: its options.
start_printer() {
  : > "$work/sim.err"
  "$sim" --listen 127.0.0.1:0 --count 1 "$@" > "$work/sim.out" 2> "$work/sim.err" &
  sim_pid=$!
  local i
  for i in $(seq 200); do
    port=$(sed -n 's/.*printer ready on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.err")
    [ -n "$port" ] && return 0
    sleep 0.02
  done
  echo "network-send: the test printer did not start" >&2
  cat "$work/sim.err" >&2
  exit 1
}

# Waits for the printer's end; fails the benchmark unless it took the firmware whole.
end_printer() {
  local rc=0
  wait "$sim_pid" || rc=$?
  sim_pid=""
  if [ "$rc" -ne 0 ] || ! grep -q "^firmware .* ok" "$work/sim.out"; then
    echo "network-send: the printer did not take the stream whole ($1)" >&2
    cat "$work/sim.out" "$work/sim.err" >&2
    exit 1
  fi
}

# The sender's command for one tool and port.
sender() {
  case $1 in
    quav) echo "$quav --config $work/settings.toml -q --port tcp:127.0.0.1:$2 firmware $work/fw.bin" ;;
    socat) echo "socat -u FILE:$work/framed.bin TCP:127.0.0.1:$2" ;;
    nc) echo "nc -N 127.0.0.1 $2" ;;
  esac
}

# Runs "$@" with the standard input given; writes its user+sys seconds and
# the clock (ns) at its start to $work/time.
cpu_of() {
  python3 -c '
import resource, subprocess, sys, time
start = time.time_ns()
subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL, check=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
open(sys.argv[1], "w").write("%.6f %d\n" % (r.ru_utime + r.ru_stime, start))
' "$work/time" "$@"
}

# Runs one tool to the printer; prints "CPU_SECONDS WALL_SECONDS", the wall
# time counted until the printer has ended.
run_one() {
  local tool=$1
  shift
  start_printer "$@"
  local end
  # shellcheck disable=SC2046
  if [ "$tool" = nc ]; then
    cpu_of $(sender nc "$port") < "$work/framed.bin"
  else
    cpu_of $(sender "$tool" "$port")
  fi
  end_printer "$tool"
  end=$(date +%s%N)
  awk -v e="$end" '{ printf "%.4f %.4f\n", $1, (e - $2) / 1e9 }' "$work/time"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# --- unpaced: processor time per MiB --------------------------------------
make_files() {
  head -c "$(($1 << 20))" /dev/urandom > "$work/fw.bin"
  # The very bytes quav puts on the wire: its dry run to a file.
  "$quav" --config "$work/settings.toml" -q --port "file:$work/framed.bin" firmware "$work/fw.bin" > /dev/null
}
make_files "$size_mib"
mib=$(awk -v b="$(stat -c %s "$work/framed.bin")" 'BEGIN { printf "%.4f", b / 1048576 }')
declare -A cpu
for round in $(seq "$rounds"); do
  for tool in quav socat nc; do
    run_one "$tool" > "$work/one"
    read -r seconds _ < "$work/one"
    cpu[$tool]+="$seconds "
  done
done
echo "unpaced: $size_mib MiB firmware ($mib MiB framed) to the test printer on loopback, $rounds rounds"
printf '%-6s %16s %18s\n' sender "cpu s (median)" "cpu ms/MiB (median)"
declare -A per_mib
for tool in quav socat nc; do
  m=$(printf '%s\n' ${cpu[$tool]} | median)
  per_mib[$tool]=$(awk -v s="$m" -v n="$mib" 'BEGIN { printf "%.3f", s * 1000 / n }')
  printf '%-6s %16s %18s\n' "$tool" "$m" "${per_mib[$tool]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
echo "quav/socat $(ratio "${per_mib[quav]}" "${per_mib[socat]}")  quav/nc $(ratio "${per_mib[quav]}" "${per_mib[nc]}")  (goal: quav/socat <= 3)"

# --- paced: wall time at 1 MiB/s ------------------------------------------
make_files "$paced_mib"
declare -A wall
for round in $(seq "$paced_rounds"); do
  for tool in quav nc; do
    run_one "$tool" --rate 1048576 > "$work/one"
    read -r _ seconds < "$work/one"
    wall[$tool]+="$seconds "
  done
done
echo
echo "paced: $paced_mib MiB firmware, the printer taking 1 MiB/s, $paced_rounds rounds"
printf '%-6s %18s\n' sender "wall s (median)"
declare -A wall_median
for tool in quav nc; do
  wall_median[$tool]=$(printf '%s\n' ${wall[$tool]} | median)
  printf '%-6s %18s\n' "$tool" "${wall_median[$tool]}"
done
echo "quav/nc $(awk -v a="${wall_median[quav]}" -v b="${wall_median[nc]}" 'BEGIN { printf "%.4f (%+.2f %%)", a / b, (a / b - 1) * 100 }')  (goal: within 1 %)"
