#!/usr/bin/env bash
# `quav discover` against real avahi-daemons in namespaces of our own: three
# announced test printers, each found once with its IPv4 and link-local IPv6
# answers in one row, names and TXT records as announced, and nothing
# connecting to the printers while browsing.
#   discover_test.sh QUAV QUAV-PRINTER-SIM
set -euo pipefail
QUAV=$1
BED_SIM=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bed.sh"

bed_require_namespaces
bed_start
bed_browser

# id | host | instance | TXT records. The first name is what a lazy
# unescaping or a second escaping would spoil: spaces, a dot, a backslash and
# an umlaut; the UUID is announced in upper case, listed in lower.
bed_announcer 11 printer-1 'Halle 2.OG \ Müller' 'UUID=6F1C3A52-0B7E-4C1D-9A3B-2E8F4D5C6B7A' 'ty=QUAV X4' 'note=Halle 2, Tor 5'
bed_announcer 12 printer-2 'Lager' 'UUID=0e4b8f9a-1c2d-4e5f-8a9b-0c1d2e3f4a5b' 'product=(QUAV X4)' 'adminurl=http://printer-2.local/'
bed_announcer 13 printer-3 'Büro.Nord' 'pdl=application/octet-stream'
for id in 11 12 13; do bed_sim "$id"; done
bed_wait_announced 3

expected=$_bed_dir/expected.json
python3 - "$expected" "$(bed_address 11)" "$(bed_address 12)" "$(bed_address 13)" <<'EOF'
import json, sys
path, a11, a12, a13 = sys.argv[1:]
json.dump([
    {"instance": "Halle 2.OG \\ Müller", "host": "printer-1.local", "ipv4": a11,
     "uuid": "6f1c3a52-0b7e-4c1d-9a3b-2e8f4d5c6b7a",
     "txt": {"UUID": "6F1C3A52-0B7E-4C1D-9A3B-2E8F4D5C6B7A", "ty": "QUAV X4", "note": "Halle 2, Tor 5"}},
    {"instance": "Lager", "host": "printer-2.local", "ipv4": a12,
     "uuid": "0e4b8f9a-1c2d-4e5f-8a9b-0c1d2e3f4a5b",
     "txt": {"UUID": "0e4b8f9a-1c2d-4e5f-8a9b-0c1d2e3f4a5b", "product": "(QUAV X4)",
             "adminurl": "http://printer-2.local/"}},
    {"instance": "Büro.Nord", "host": "printer-3.local", "ipv4": a13, "uuid": "",
     "txt": {"pdl": "application/octet-stream"}},
], open(path, "w"))
EOF

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

json_out=$_bed_dir/discover.json
status=0
bed_in_browser "$QUAV" discover --json --time 3 >"$json_out" 2>"$_bed_dir/discover.err" || status=$?
[ "$status" -eq 0 ] || fail "quav discover --json exited $status: $(cat "$_bed_dir/discover.err")"

# One row per instance, whatever number of answers (IPv4, IPv6) the daemon
# gave for it; the browse and the result close the output.
python3 - "$json_out" "$expected" <<'EOF' || failures=$((failures + 1))
import json, re, sys
lines = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8") if l.strip()]
expected = json.load(open(sys.argv[2], encoding="utf-8"))
problems = []
printers = [l for l in lines if l.get("kind") == "printer"]
names = sorted(p["instance"] for p in printers)
if names != sorted(e["instance"] for e in expected):
    problems.append(f"instances listed {names}, announced {sorted(e['instance'] for e in expected)}")
for e in expected:
    rows = [p for p in printers if p["instance"] == e["instance"]]
    if len(rows) != 1:
        continue
    p = rows[0]
    name = e["instance"]
    for key, want in (("port_name", "dnssd:" + name), ("host", e["host"]), ("port", 9100),
                      ("uuid", e["uuid"]), ("txt", e["txt"])):
        if p.get(key) != want:
            problems.append(f"{name!r}: {key} is {p.get(key)!r}, announced {want!r}")
    addresses = p.get("addresses", [])
    if not addresses or addresses[0] != e["ipv4"]:
        problems.append(f"{name!r}: addresses {addresses}, the IPv4 one {e['ipv4']} first")
    if not any(re.fullmatch(r"fe80::[0-9a-f:]+%e0", a) for a in addresses):
        problems.append(f"{name!r}: addresses {addresses} lack the link-local IPv6 one with its scope %e0")
    if len(addresses) != len(set(addresses)):
        problems.append(f"{name!r}: an address listed twice in {addresses}")
tail = [l for l in lines if l.get("kind") != "printer"]
browse = [l for l in tail if l.get("kind") == "browse"]
if len(browse) != 1 or browse[0].get("status") != "browsed" or browse[0].get("seconds") != 3:
    problems.append(f"browse object {browse}, wanted one with status browsed and seconds 3")
result = lines[-1] if lines else {}
if result.get("result") != "ok" or result.get("exit_code") != 0 or result.get("found") != len(expected):
    problems.append(f"last line {result}, wanted the ok result with found {len(expected)}")
for p in problems:
    print("FAIL:", p)
if problems:
    print("--- quav discover --json wrote:")
    print(open(sys.argv[1], encoding="utf-8").read())
sys.exit(1 if problems else 0)
EOF

# The text form says how long it browsed and how many it found, and lists
# the name exactly as announced (it is printable: nothing to escape).
text_out=$_bed_dir/discover.txt
status=0
bed_in_browser "$QUAV" discover --time 3 >"$text_out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "quav discover exited $status"
head -n1 "$text_out" | grep -qx 'Browsed 3 s for network printers (_pdl-datastream._tcp): 3 found' ||
  fail "first line of quav discover: $(head -n1 "$text_out")"
grep -qF 'Halle 2.OG \ Müller' "$text_out" || fail "the name 'Halle 2.OG \\ Müller' is not in the rows as announced"
if [ "$failures" -gt 0 ]; then
  echo "--- quav discover wrote:"
  cat "$text_out"
fi

# Browsing asks the daemon; it never knocks at port 9100.
for id in 11 12 13; do
  seen=$(bed_connections "$id")
  [ "$seen" -eq 0 ] || fail "the test printer at $(bed_address "$id") took $seen connection(s) during discovery"
done

[ "$failures" -eq 0 ] && echo "ok: three announced printers found once each, merged, named as announced, none connected to"
exit $((failures > 0))
