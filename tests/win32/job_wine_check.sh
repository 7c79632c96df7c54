#!/bin/sh
# quav.exe job run under Wine against test printers of the Linux build
# listening on loopback (the Windows test printer has no --listen): three take
# every step, one stops reading; the exit code, the report and each printer's
# own judgement are what a Linux quav gives.
# Usage: job_wine_check.sh WINE QUAV_EXE [LINUX_PRINTER_SIM]
wine=$1
quav=$(realpath "$2") || exit 1
sim=${3:-${QUAV_LINUX_PRINTER_SIM:-}}
if [ -z "$sim" ] || [ ! -x "$sim" ]; then
  echo "no test printer of the Linux build here (build the default preset first)"
  exit 77
fi
out=$(mktemp -d) || exit 1
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null; done; rm -rf "$out"' EXIT

for n in 1 2 3; do
  "$sim" --listen 127.0.0.1:0 --json --count 2 >"$out/sim$n.out" 2>"$out/sim$n.err" &
  pids="$pids $!"
done
"$sim" --listen 127.0.0.1:0 --stall-after 1000 >"$out/sim4.out" 2>"$out/sim4.err" &
stalled=$!
pids="$pids $stalled"
for n in 1 2 3 4; do
  tries=0
  until grep -q "printer ready on" "$out/sim$n.err"; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || { echo "test printer $n did not start"; cat "$out/sim$n.err"; exit 1; }
    sleep 0.1
  done
done

head -c 300000 /dev/urandom >"$out/fw.bin"
{
  printf 'version = 1\nname = "under Wine"\n[[file]]\nid = "fw"\npath = "fw.bin"\nsha256 = "%s"\n' \
    "$(sha256sum "$out/fw.bin" | cut -d' ' -f1)"
  for n in 1 2 3 4; do
    printf '[[printer]]\nname = "w%s"\nport = "%s"\n' "$n" "$(sed -n 's/.*printer ready on /tcp:/p' "$out/sim$n.err")"
  done
  printf '[[step]]\nfirmware = "fw"\n[[step]]\nwait = 0.2\n[[step]]\ninit = true\n'
} >"$out/job.toml"

# The job by its Windows path, the report beside it.
# Bounded, so that a run that hangs fails here with what it said, not at
# the test's own time-out with nothing.
(cd "$out" && timeout -k 5 180 "$wine" "$quav" --stall-timeout 2 --json job run job.toml --report report.json \
  >result.json 2>stderr.txt)
rc=$?
[ "$rc" -eq 124 ] && { echo "quav job run did not end within 180 s"; cat "$out/stderr.txt"; tail -5 "$out/result.json"; exit 1; }
cat "$out/stderr.txt"
[ "$rc" -eq 1 ] || { echo "quav job run exited with $rc, not 1"; tail -3 "$out/result.json"; exit 1; }
tail -n 1 "$out/result.json" | grep -q '"summary":{"printers":{"ok":3,"failed":1' ||
  { echo "the result does not say 3 ok and 1 failed:"; tail -n 1 "$out/result.json"; exit 1; }
grep -q '"reason": "stalled"' "$out/report.json" || { echo "the report names no stalled printer"; exit 1; }
# Each good printer ends once it has judged its two items; one that waits
# on is told, with what it saw, rather than waited for without end.
for n in 1 2 3; do
  pid=$(echo $pids | cut -d' ' -f$n)
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -lt 600 ] || { echo "test printer $n is still waiting for its items:"; cat "$out/sim$n.out" "$out/sim$n.err"; exit 1; }
    sleep 0.1
  done
  wait "$pid" || { echo "test printer $n judged its stream not whole:"; cat "$out/sim$n.out"; exit 1; }
  grep -q '"kind":"firmware".*"crc_ok":true' "$out/sim$n.out" || { echo "printer $n: no whole firmware"; exit 1; }
  grep -q '"kind":"init"' "$out/sim$n.out" || { echo "printer $n: no init"; exit 1; }
done
echo "quav.exe job run: 3 printers complete, 1 stalled"
