#!/usr/bin/env bash
# Sends to printers found by DNS-SD, against real avahi-daemons in namespaces
# of our own: a firmware sent by `dnssd:NAME`, a name that spaces, a dot, a
# backslash and an umlaut make easy to spoil, judged whole by the printer
# announcing it; and a printer pinned by its UUID, taken while its address is
# its own and refused, with nothing sent, once that address belongs to
# another printer, alone and in a job.
#   dnssd_send_test.sh QUAV QUAV-PRINTER-SIM
set -euo pipefail
QUAV=$1
BED_SIM=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bed.sh"

bed_require_namespaces
bed_start
bed_browser

name='Halle 2.OG \ Müller'
pinned_uuid=6f1c3a52-0b7e-4c1d-9a3b-2e8f4d5c6b7a
bed_announcer 11 printer-1 "$name" "UUID=$pinned_uuid" 'ty=QUAV X4'
bed_announcer 12 printer-2 'Lager' 'UUID=0e4b8f9a-1c2d-4e5f-8a9b-0c1d2e3f4a5b'
bed_sim 11
bed_sim 12
bed_wait_announced 2

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The last JSON line quav wrote: its result.
result_field() {
  python3 -c 'import json, sys
lines = [l for l in open(sys.argv[1], encoding="utf-8") if l.strip()]
try:
    print(json.loads(lines[-1]).get(sys.argv[2], ""))
except (IndexError, ValueError, AttributeError):
    print("")' "$1" "$2"
}

# What a printer judged since an earlier count of its items: "kind ok size".
judged_since() {
  bed_sim_output "$1" | tail -n +"$(($2 + 1))" |
    python3 -c 'import json, sys
for l in sys.stdin:
    i = json.loads(l)
    print(i["kind"], "ok" if i.get("ok") else "MALFORMED", i.get("size"))' || true
}
items() { bed_sim_output "$1" | grep -c . || true; }

firmware=$_bed_dir/firmware.bin
head -c 70000 /dev/urandom >"$firmware"

# By name: the browse finds the instance, the send goes to its address.
before=$(items 11)
status=0
bed_in_browser "$QUAV" --json --port "dnssd:$name" firmware "$firmware" >"$_bed_dir/send.json" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "firmware by dnssd:$name exited $status: $(tail -n1 "$_bed_dir/send.json")"
judged=$(judged_since 11 "$before")
[ "$judged" = "firmware ok 70000" ] || fail "the printer announcing '$name' judged: ${judged:-nothing}"

# Pinned by UUID in [network]: taken while the announcement carrying that
# UUID resolves to the address.
settings=$_bed_dir/settings.toml
printf '[network]\nPinned = { address = "tcp:%s:9100", uuid = "%s" }\n' "$(bed_address 11)" "$pinned_uuid" >"$settings"
before=$(items 11)
status=0
bed_in_browser "$QUAV" --config "$settings" --json --port Pinned init >"$_bed_dir/pinned.json" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "init to the pinned printer at its own address exited $status: $(tail -n1 "$_bed_dir/pinned.json")"
judged=$(judged_since 11 "$before")
[ "$judged" = "init ok 0" ] || fail "the pinned printer judged: ${judged:-nothing}"

# The address moves to the other announcer, as a new lease hands it out: the
# pin now meets a printer announcing another UUID, and refuses it unwritten.
bed_move_address 11 12
before=$(items 12)
received=$(bed_sim_received 12)
status=0
# The check looks for the pinned announcement at this address until the
# network time-out: a short one keeps the wait short.
bed_in_browser "$QUAV" --config "$settings" --json --net-timeout 4 --port Pinned init >"$_bed_dir/moved.json" 2>&1 ||
  status=$?
[ "$status" -eq 1 ] || fail "init to the pinned printer's old address exited $status, wanted 1"
reason=$(result_field "$_bed_dir/moved.json" reason)
[ "$reason" = printer-mismatch ] || fail "refused with reason '${reason}', wanted printer-mismatch: $(tail -n1 "$_bed_dir/moved.json")"
[ "$(result_field "$_bed_dir/moved.json" retry)" = False ] || fail "a printer-mismatch is offered a retry"
[ "$(bed_sim_received 12)" -eq "$received" ] ||
  fail "the printer now at $(bed_address 11) received $(($(bed_sim_received 12) - received)) byte(s)"
[ "$(items 12)" -eq "$before" ] || fail "the printer now at $(bed_address 11) judged: $(judged_since 12 "$before")"

# A job pins on [[printer]] and browses once for the lot: the pinned printer
# is refused as above, while the one named by its announcement follows it to
# its new address and is sent its step.
job=$_bed_dir/job.toml
cat >"$job" <<EOF
version = 1
[[printer]]
name = "pinned"
port = "tcp:$(bed_address 11):9100"
uuid = "$pinned_uuid"
[[printer]]
name = "by-name"
port = 'dnssd:$name'   # a literal string: the backslash is no escape
[[step]]
init = true
EOF
before=$(items 11)
status=0
bed_in_browser "$QUAV" --json --net-timeout 4 job run "$job" --report "$_bed_dir/report.json" >"$_bed_dir/job.json" 2>&1 ||
  status=$?
[ "$status" -eq 1 ] || fail "the job with a moved pin exited $status, wanted 1"
python3 - "$_bed_dir/report.json" <<'EOF' || failures=$((failures + 1))
import json, sys
try:
    report = json.load(open(sys.argv[1], encoding="utf-8"))
except (OSError, ValueError) as e:
    sys.exit(f"FAIL: job: no report: {e}")
want = {"pinned": ("failed", "printer-mismatch"), "by-name": ("ok", "")}
got = {p["name"]: (p["outcome"], p["steps"][0].get("reason", "") if p["steps"] else "")
       for p in report.get("printers", [])}
if got != want:
    sys.exit(f"FAIL: job: printers {got}, wanted {want}")
EOF
judged=$(judged_since 11 "$before")
[ "$judged" = "init ok 0" ] || fail "job: the printer announcing '$name' judged: ${judged:-nothing}"

[ "$failures" -eq 0 ] && echo "ok: sent by dnssd: name and judged whole; a UUID pin refused once its address moved"
exit $((failures > 0))
