#!/usr/bin/env bash
# The report's page as a real browser builds it: `quav job run --html` on
# loopback test printers (one of which stalls, so the run fails), opened by
# Debian's chromium, headless and in a network namespace with nothing in it,
# against the default build. The DOM it dumps is held to the run's JSON report
# (tests/page/check_page_dom.py), once in the report's order and once sorted
# by the page's inline script as the address asks; a screenshot goes into
# build/page/. Where chromium cannot run here, the stage says why and skips.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/steps.sh
source scripts/lib/checks.sh

root=$PWD
quav=$root/build/default/src/cli/quav
sim=$root/build/default/tools/printer-sim/quav-printer-sim
out=$root/build/page
for program in "$quav" "$sim"; do
  [ -x "$program" ] || { echo "$program is missing: run the default stage first" >&2; exit 1; }
done
step page-install scripts/install-deps.sh page

# A browser that could reach the network would not be a test of a
# self-contained page: without a namespace of its own, it does not run.
if ! why=$(unshare -n true 2>&1); then
  echo "skipped: unshare -n cannot make a network namespace here (${why:-no reason given}); the page is not opened in a browser"
  exit 0
fi
if ! command -v chromium >/dev/null; then
  echo "skipped: chromium is not installed (scripts/install-deps.sh page); the page is not opened in a browser"
  exit 0
fi

rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d)
sims=()
cleanup() {
  local pid
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# browse ARGS... URL: chromium headless, offline, with a profile of its own;
# what it says on the way goes to build/page/chromium.log, shown when it fails.
browse() {
  local status=0
  unshare -n chromium --headless --no-sandbox --disable-gpu --disable-background-networking \
    --user-data-dir="$work/profile" "$@" 2>>"$out/chromium.log" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "chromium $* failed (exit $status); build/page/chromium.log:" >&2
    cat "$out/chromium.log" >&2
    return "$status"
  fi
}

# start_printer NAME [OPTIONS...]: a loopback test printer; its address in
# $printer_address.
start_printer() {
  local log=$work/$1.log
  shift
  "$sim" --listen 127.0.0.1:0 "$@" >"$log" 2>&1 &
  sims+=("$!")
  for _ in $(seq 100); do grep -q 'printer ready on' "$log" && break; sleep 0.05; done
  printer_address=$(sed -n 's/.*printer ready on \(127\.0\.0\.1:[0-9]*\).*/\1/p' "$log")
  [ -n "$printer_address" ] || { echo "test printer did not start:" >&2; cat "$log" >&2; return 1; }
}

head -c 70000 /dev/urandom >"$work/fw.bin"
{
  printf 'version = 1\nname = "Line 3 <firmware> & \\"fonts\\""\n'
  printf '[[file]]\nid = "fw24"\npath = "fw.bin"\nsha256 = "%s"\n' "$(sha256sum "$work/fw.bin" | cut -d' ' -f1)"
} >"$work/job.toml"
for name in 'dock-21 <b>' "dock-22 & 'quoted'" 'dock-23'; do
  start_printer "printer-${#sims[@]}" --count 2
  printf '[[printer]]\nname = "%s"\nport = "tcp:%s"\n' "$name" "$printer_address" >>"$work/job.toml"
done
start_printer stalled --stall-after 1000
printf '[[printer]]\nname = "dock-24 stalls"\nport = "tcp:%s"\n' "$printer_address" >>"$work/job.toml"
printf '[[step]]\nfirmware = "fw24"\n[[step]]\ninit = true\n' >>"$work/job.toml"
: >"$work/settings.toml"

status=0
"$quav" --config "$work/settings.toml" --stall-timeout 1 job run "$work/job.toml" \
  --report "$out/report.json" --html "$out/report.html" >"$out/run.log" 2>&1 || status=$?
if [ "$status" -ne 1 ]; then
  echo "quav job run ended with $status, not 1 (one printer stalls):" >&2
  cat "$out/run.log" >&2
  exit 1
fi

page=file://$out/report.html
browse --dump-dom "$page" >"$out/dom.html"
browse --dump-dom "$page#sort=-wire_bytes" >"$out/dom-sorted.html"
browse --window-size=1200,1000 --screenshot="$out/report.png" "$page" >>"$out/chromium.log"

check "the browser's table holds the report's rows and figures" \
  python3 tests/page/check_page_dom.py "$out/report.json" "$out/dom.html"
check "the inline script sorts it as the address asks (#sort=-wire_bytes)" \
  python3 tests/page/check_page_dom.py "$out/report.json" "$out/dom-sorted.html" --sorted -wire_bytes
check "names reach the page as text, never as markup" \
  bash -c '! grep -q "<b>" "$1" && grep -q "dock-21 &lt;b&gt;" "$1"' - "$out/dom.html"
check "quav job report makes the run's own page of its report" \
  bash -c '"$1" --config "$2" job report "$3" --html "$4" && cmp "$4" "$5"' - \
  "$quav" "$work/settings.toml" "$out/report.json" "$out/again.html" "$out/report.html"
check "a screenshot of it, build/page/report.png" \
  python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); sys.exit(d[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", d[16:24]) != (1200, 1000))' "$out/report.png"
checks_done page
