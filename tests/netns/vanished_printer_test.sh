#!/usr/bin/env bash
# A network printer that went away mid-send (its link cut, so nothing it
# could answer reaches us) fails as connection-lost in its own words; one
# that only stopped reading still ends stalled. Two namespaces joined by a
# veth pair, nothing in the machine's own namespace.
#   vanished_printer_test.sh QUAV QUAV-PRINTER-SIM
set -euo pipefail
quav=$1
sim=$2

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: cannot make network namespaces: not root"
  exit 77
fi
suffix=$(printf '%04x%02x' $$ $((RANDOM % 256)))
suffix=${suffix: -6}
sender=qs-$suffix
printer=qp-$suffix
if ! why=$(ip netns add "$sender" 2>&1); then
  echo "skipped: cannot make network namespaces: ${why:-ip netns add failed}"
  exit 77
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/quav-vanish.XXXXXX")
teardown() {
  local status=$? ns pid
  trap - EXIT
  for ns in "$sender" "$printer"; do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null || true; done
  done
  for ns in "$sender" "$printer"; do
    for _ in $(seq 50); do [ -z "$(ip netns pids "$ns" 2>/dev/null)" ] && break; sleep 0.05; done
    ip netns del "$ns" 2>/dev/null || true
  done
  rm -rf "$dir"
  exit "$status"
}
trap teardown EXIT
ip netns add "$printer"
net=10.78.$((RANDOM % 250 + 1))
ip -n "$sender" link add e0 type veth peer name e0 netns "$printer"
for ns in "$sender" "$printer"; do
  ip -n "$ns" link set lo up
  ip -n "$ns" link set e0 up
done
ip -n "$sender" addr add "$net.1/24" dev e0
ip -n "$printer" addr add "$net.2/24" dev e0

fail() { echo "FAIL: $*"; exit 1; }

# A file far larger than the kernel buffers on both sides hold, so that the
# send is still under way when the printer goes.
head -c $((8 * 1024 * 1024)) /dev/zero | tr '\0' 'A' >"$dir/image.bin"

# Waits (at most 10 s) until the printer's side has received some data
# beyond what it had received before (the count of bytes given).
wait_for_data() {
  local link=$1 before=${2:-0}
  for _ in $(seq 200); do
    [ "$(cat "/sys/class/net/$link/statistics/rx_bytes" 2>/dev/null || echo 0)" -gt $((before + 200000)) ] && return 0
    sleep 0.05
  done
  return 1
}

# port, extra sim options; the sim listens in the printer's namespace.
start_sim() {
  local port=$1
  shift
  ip netns exec "$printer" "$sim" --listen "$net.2:$port" "$@" >"$dir/sim-$port.out" 2>"$dir/sim-$port.err" &
  disown
  for _ in $(seq 100); do
    ip netns exec "$printer" ss -ltn 2>/dev/null | grep -q "$net.2:$port" && return 0
    sleep 0.05
  done
  fail "the test printer did not listen on $net.2:$port"
}

send() {
  local port=$1
  ip netns exec "$sender" "$quav" --json --stall-timeout 4 --port "tcp:$net.2:$port" binary "$dir/image.bin" \
    >"$dir/quav-$port.json" 2>"$dir/quav-$port.err" || true
}

result_of() { grep '"result"' "$1" | tail -n 1; }

# First, while the link is whole. Bringing a cut link back would leave the
# sender's neighbour entry failed for a while, so the cut comes last.
# A printer that stops reading keeps answering: it stalls.
start_sim 9101 --stall-after 100000
send 9101
result=$(result_of "$dir/quav-9101.json")
echo "stopped reading: $result"
grep -q '"reason":"stalled"' <<<"$result" || fail "a printer that stopped reading is not stalled"
if grep -q 'stopped answering' <<<"$result"; then fail "a printer that only stopped reading was said to be gone"; fi

# The link cut on the printer's side: nothing answers the retransmissions.
start_sim 9100 --rate 200000
received=$(ip netns exec "$printer" cat /sys/class/net/e0/statistics/rx_bytes)
send 9100 &
sending=$!
ip netns exec "$printer" bash -c "$(declare -f wait_for_data); wait_for_data e0 $received" ||
  fail "the printer received nothing"
ip -n "$printer" link set e0 down
wait "$sending"
result=$(result_of "$dir/quav-9100.json")
echo "vanished: $result"
grep -q '"reason":"connection-lost"' <<<"$result" || fail "a vanished printer is not connection-lost"
grep -q 'the printer stopped answering: it may be off or unplugged' <<<"$result" ||
  fail "the vanished printer's words are missing"

echo "ok"
