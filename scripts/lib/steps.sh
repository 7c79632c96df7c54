# Sourced by the test command and its stages: logged set-up steps, bounded
# retries and timed stages. Needs bash and `set -euo pipefail` in the caller.
#
#   step NAME COMMAND...    runs one set-up step with its output in
#                           $QUAV_LOGS/NAME.log; when it fails, prints that
#                           log and the exit status, and returns the status.
#   retry N STEP-ARGS...    a step that may fail for no fault of ours: tried
#                           up to N times (logs NAME.1.log, NAME.2.log, ...),
#                           the last log printed when every try failed.
#   stage NAME COMMAND...   a stage of the test command, its duration and
#                           processor time printed.
#   stage_beside NAME COMMAND...
#                           a stage that runs beside the ones that follow; its
#                           output is kept in $QUAV_LOGS/stage-NAME.log and
#                           printed in one piece when `wait_stages` collects it.
#   wait_stages [NAME...]   waits for the stages running beside (only those
#                           named, if any) and prints their output.
#   stop_if_failed          ends the command now if a stage has failed.
#   finish_stages           waits, prints every stage's result and duration,
#                           and exits 1 if any stage failed, else 0.
#
# Commands run as their own process (`cmd & wait`), so that a shell function
# given as a command stops at its first failing line. That holds only when
# these helpers are not themselves called under `if`, `||`, `&&` or `!`,
# where bash ignores `set -e` in everything below: call them as plain lines.

QUAV_LOGS=${QUAV_LOGS:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/logs}
mkdir -p "$QUAV_LOGS"

# Children started in the background ignore Ctrl+C: a signal to this script
# passes on to them.
_quav_children=()
_quav_stop_children() {
  local pid
  for pid in "${_quav_children[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
}

trap '_quav_stop_children; exit 130' INT
trap '_quav_stop_children; exit 143' TERM

_quav_show_log() {
  local name=$1 log=$2 status=$3
  {
    echo "--- $name failed (exit $status); its log, $log:"
    cat "$log"
    echo "--- end of $name's log"
  } >&2
}

step() {
  local name=$1 status=0
  shift
  local log=$QUAV_LOGS/$name.log
  "$@" >"$log" 2>&1 </dev/null &
  _quav_children+=("$!")
  wait "$!" || status=$?
  if [ "$status" -ne 0 ]; then
    _quav_show_log "$name" "$log" "$status"
  fi
  return "$status"
}

retry() {
  local tries=$1 name=$2 try status=0
  shift 2
  for ((try = 1; try <= tries; try++)); do
    status=0
    "$@" >"$QUAV_LOGS/$name.$try.log" 2>&1 </dev/null &
    _quav_children+=("$!")
    wait "$!" || status=$?
    [ "$status" -eq 0 ] && return 0
    echo "$name: try $try of $tries failed (exit $status), log in $QUAV_LOGS/$name.$try.log" >&2
  done
  _quav_show_log "$name" "$QUAV_LOGS/$name.$tries.log" "$status"
  return "$status"
}

# start_virtual_display NAME FILE: a virtual display (Xvfb) for the
# programs this script starts, its number written to FILE and set as DISPLAY;
# its process id is added to the caller's pids array. Its log is
# $QUAV_LOGS/NAME-xvfb.log, printed when it does not come up.
start_virtual_display() {
  local name=$1 file=$2
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$file" >"$QUAV_LOGS/$name-xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$file" ] && break; sleep 0.05; done
  if [ ! -s "$file" ]; then
    _quav_show_log "the virtual display" "$QUAV_LOGS/$name-xvfb.log" 1
    return 1
  fi
  DISPLAY=:$(cat "$file")
  export DISPLAY
}

_quav_stage_names=()
_quav_stage_results=()
_quav_beside_pids=()
_quav_beside_names=()
_quav_failed=0

_quav_elapsed() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# The processor time (user and system) of this shell's children that have
# ended, in whole seconds. Read from `times` in this very shell: a subshell
# such as `$(times)` has no ended children of its own.
_quav_cpu_seconds() {
  local file=$1 self children
  times >"$file"
  { read -r self; read -r children; } <"$file"
  local user=${children%% *} sys=${children##* }
  awk -v u="$user" -v s="$sys" 'function sec(t) { split(t, p, "m"); return p[1] * 60 + p[2] }
    BEGIN { printf "%d\n", sec(u) + sec(s) }' >"$file"
}

# Runs one stage in a shell of its own, so that its duration and processor
# time are its own whatever runs beside it, and notes both with its status.
_quav_stage_body() {
  local name=$1 status=0 start
  shift
  start=$(date +%s)
  "$@" &
  wait "$!" || status=$?
  local result=$QUAV_LOGS/stage-$name.result
  _quav_cpu_seconds "$result.cpu"
  echo "$status $(($(date +%s) - start)) $(cat "$result.cpu")" >"$result"
  rm -f "$result.cpu"
  return "$status"
}

_quav_record_stage() {
  local name=$1 status took cpu result
  read -r status took cpu <"$QUAV_LOGS/stage-$name.result" 2>/dev/null || { status=1 took=0 cpu=0; }
  if [ "$status" -eq 0 ]; then result="passed"; else result="FAILED (exit $status)"; fi
  [ "$status" -eq 0 ] || _quav_failed=1
  result="$result in $(_quav_elapsed "$took") (processor time $(_quav_elapsed "$cpu"))"
  _quav_stage_names+=("$name")
  _quav_stage_results+=("$result")
  echo "=== stage $name $result"
}

stage() {
  local name=$1
  shift
  echo "=== stage $name"
  rm -f "$QUAV_LOGS/stage-$name.result"
  _quav_stage_body "$name" "$@" &
  _quav_children+=("$!")
  wait "$!" || true
  _quav_record_stage "$name"
}

stage_beside() {
  local name=$1
  shift
  echo "=== stage $name started beside the next stages (output in $QUAV_LOGS/stage-$name.log)"
  rm -f "$QUAV_LOGS/stage-$name.result"
  _quav_stage_body "$name" "$@" >"$QUAV_LOGS/stage-$name.log" 2>&1 </dev/null &
  _quav_children+=("$!")
  _quav_beside_pids+=("$!")
  _quav_beside_names+=("$name")
}

wait_stages() {
  local i name pids=() names=()
  for i in "${!_quav_beside_pids[@]}"; do
    name=${_quav_beside_names[$i]}
    if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then
      pids+=("${_quav_beside_pids[$i]}")
      names+=("$name")
      continue
    fi
    wait "${_quav_beside_pids[$i]}" || true
    echo "=== output of stage $name:"
    cat "$QUAV_LOGS/stage-$name.log"
    _quav_record_stage "$name"
  done
  _quav_beside_pids=("${pids[@]}")
  _quav_beside_names=("${names[@]}")
}

# Ends the test command here when a stage has failed, after the stages running
# beside have ended, with the summary.
stop_if_failed() {
  [ "$_quav_failed" -eq 0 ] || finish_stages
}

finish_stages() {
  local i
  wait_stages
  echo "=== stages:"
  for i in "${!_quav_stage_names[@]}"; do
    printf '    %-14s %s\n' "${_quav_stage_names[$i]}" "${_quav_stage_results[$i]}"
  done
  echo "=== all stages took $(_quav_elapsed "$SECONDS")"
  exit "$_quav_failed"
}
