#!/usr/bin/env bash
# A rollout as a production line runs one, on loopback test printers: 64
# printers in three waves (one canary, 10 %, the rest), five of which refuse
# their first two connections and are only switched on after the second
# refusal, and two that stop reading part of the way. With bounded retries
# and a failure budget of three, 62 printers complete and two fail as
# stalled, and the report says so.
#   scripts/rollout-drill.sh [BUILD_DIR]     (default build/default)
# Prints quav's own output, then what the report and the test printers say.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/default}
quav=$build/src/cli/quav
sim=$build/tools/printer-sim/quav-printer-sim
work=$(mktemp -d "${TMPDIR:-/tmp}/quav-rollout.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

late=(p10 p20 p30 p45 p60)
stalling=(p40 p50)
is_in() { local x=$1; shift; for y in "$@"; do [ "$x" = "$y" ] && return 0; done; return 1; }

# A free loopback port, left unbound for a printer switched on later.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# A test printer on a free port; its port is what it tells on stderr.
start_sim() {
  local name=$1; shift
  "$sim" --listen 127.0.0.1:0 --json --record "$work/$name.bin" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 100); do
    port=$(grep -o '127\.0\.0\.1:[0-9]*' "$work/$name.err" | head -n 1 | cut -d: -f2 || true)
    [ -n "$port" ] && { echo "$port"; return; }
    sleep 0.05
  done
  echo "the test printer $name did not listen" >&2
  exit 1
}

head -c 65536 /dev/urandom >"$work/fw.bin"
sha=$(sha256sum "$work/fw.bin" | cut -d' ' -f1)
{
  echo 'version = 1'
  echo 'name = "line 3 firmware 2.4"'
  echo '[run]'
  echo 'parallel = 16'
  echo 'max_failed = 3'
  echo 'stall_timeout = 3'
  echo 'retry = { attempts = 3, backoff = 1, backoff_max = 4 }'
  echo '[[file]]'
  echo 'id = "fw24"'
  echo 'path = "fw.bin"'
  echo "sha256 = \"$sha\""
} >"$work/job.toml"
declare -A latePort
for i in $(seq -w 1 64); do
  name=p$i
  if is_in "$name" "${late[@]}"; then
    port=$(free_port)
    latePort[$name]=$port
  elif is_in "$name" "${stalling[@]}"; then
    port=$(start_sim "$name" --stall-after 20000)
  else
    port=$(start_sim "$name")
  fi
  printf '[[printer]]\nname = "%s"\nport = "tcp:127.0.0.1:%s"\n' "$name" "$port" >>"$work/job.toml"
done
cat >>"$work/job.toml" <<'TOML'
[[wave]]
printers = ["p01"]
[[wave]]
printers = "10%"
[[step]]
firmware = "fw24"
[[step]]
init = true
TOML

# quav's own words, as the line's log keeps them: a late printer is switched
# on once it has been refused twice, when quav says it tries a third time.
set +e
"$quav" job run "$work/job.toml" --report "$work/report.json" --junit "$work/junit.xml" \
  >"$work/quav.out" 2>"$work/quav.err" &
run=$!
set -e
declare -A started
while kill -0 "$run" 2>/dev/null; do
  for name in "${late[@]}"; do
    [ -n "${started[$name]:-}" ] && continue
    if grep -q "^$name: .*try 3 of 3" "$work/quav.err" 2>/dev/null; then
      "$sim" --listen "127.0.0.1:${latePort[$name]}" --json --record "$work/$name.bin" \
        >"$work/$name.out" 2>"$work/$name.err" &
      pids+=($!)
      started[$name]=1
    fi
  done
  sleep 0.1
done
set +e
wait "$run"
status=$?
set -e

echo "=== quav job run (exit $status)"
cat "$work/quav.err" "$work/quav.out"
echo "=== the report"
python3 - "$work/report.json" "${late[*]}" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
late = sys.argv[2].split()
printers = report["printers"]
outcomes = {}
for p in printers:
    outcomes.setdefault(p["outcome"], []).append(p["name"])
print("finished:", report["finished"], "| summary:", report["summary"])
for outcome, names in sorted(outcomes.items()):
    print(f"{outcome}: {len(names)}", "" if len(names) > 8 else " ".join(names))
waves = {}
for p in printers:
    waves.setdefault(p.get("wave"), 0)
    waves[p.get("wave")] += 1
print("printers per wave:", dict(sorted(waves.items())))
for p in printers:
    if p["name"] in late or p["outcome"] != "ok":
        step = p["steps"][0]
        tries = [a["reason"] or "ok" for a in step.get("attempts", [])]
        print(f'{p["name"]}: {p["outcome"]}, wave {p.get("wave")}, step 1 {step["outcome"]} {step["reason"]}'
              f' wire_bytes {step["wire_bytes"]}, tries {tries}')
PY
echo "=== what the test printers judged"
ok=0
for i in $(seq -w 1 64); do
  grep -q '"firmware".*"ok":true\|"ok":true.*"firmware"' "$work/p$i.out" 2>/dev/null && ok=$((ok + 1))
done
echo "$ok of 64 test printers judged a whole firmware"
for name in "${stalling[@]}"; do
  echo "$name received $(stat -c %s "$work/$name.bin") bytes and stopped reading"
done
