#!/usr/bin/env bash
# `quav discover` where a system bus runs but no avahi-daemon: the one line
# that says so, exit 0, and the printers named in the settings still listed,
# in text and in JSON.
#   no_daemon_test.sh QUAV
set -euo pipefail
QUAV=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bed.sh"

bed_require_namespaces
bed_start
bed_browser --no-avahi

no_daemon='avahi-daemon is not running: network printers cannot be found by name; start it, or name them in [network]'
settings=$_bed_dir/settings.toml
named=$(bed_address 50)
printf '[network]\n"Office printer" = "tcp:%s:9100"\n' "$named" >"$settings"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Text: the line on stderr, the named printer under its heading on stdout.
status=0
bed_in_browser "$QUAV" --config "$settings" discover --time 1 >"$_bed_dir/out" 2>"$_bed_dir/err" || status=$?
[ "$status" -eq 0 ] || fail "text: exited $status, wanted 0"
# Said as quav says everything on stderr: after its name.
grep -qxF "quav: $no_daemon" "$_bed_dir/err" || fail "text: stderr lacks the no-daemon line"
grep -qx 'Named in the settings:' "$_bed_dir/out" || fail "text: no 'Named in the settings:' heading"
grep -F 'Office printer' "$_bed_dir/out" | grep -qF "$named" ||
  fail "text: the [network] printer 'Office printer' at $named is not listed"
if [ "$failures" -gt 0 ]; then
  echo "--- stdout:"; cat "$_bed_dir/out"
  echo "--- stderr:"; cat "$_bed_dir/err"
fi

# JSON: the line is the browse object's detail; every line on stdout is JSON.
status=0
bed_in_browser "$QUAV" --config "$settings" --json discover --time 1 >"$_bed_dir/json" 2>"$_bed_dir/json.err" || status=$?
[ "$status" -eq 0 ] || fail "json: exited $status, wanted 0"
python3 - "$_bed_dir/json" "$no_daemon" "$named" <<'EOF' || failures=$((failures + 1))
import json, sys
path, no_daemon, named = sys.argv[1:]
lines = [json.loads(l) for l in open(path, encoding="utf-8") if l.strip()]
problems = []
browse = [l for l in lines if l.get("kind") == "browse"]
if len(browse) != 1 or browse[0].get("status") != "no-service" or browse[0].get("detail") != no_daemon:
    problems.append(f"browse objects {browse}, wanted one no-service with the no-daemon line as detail")
network = [l for l in lines if l.get("kind") == "network"]
if len(network) != 1 or network[0].get("name") != "Office printer" or named not in str(network[0].get("address")):
    problems.append(f"network objects {network}, wanted 'Office printer' at {named}")
if any(l.get("kind") == "printer" for l in lines):
    problems.append("printer objects listed with no daemon to find them")
result = lines[-1] if lines else {}
if result.get("result") != "ok" or result.get("exit_code") != 0 or result.get("found") != 0:
    problems.append(f"last line {result}, wanted the ok result with found 0")
for p in problems:
    print("FAIL: json:", p)
if problems:
    print("--- quav --json discover wrote:")
    print(open(path, encoding="utf-8").read())
sys.exit(1 if problems else 0)
EOF

[ "$failures" -eq 0 ] && echo "ok: no avahi-daemon: said in one line, exit 0, [network] printers still listed"
exit $((failures > 0))
