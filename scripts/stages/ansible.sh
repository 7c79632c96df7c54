#!/usr/bin/env bash
# The Ansible collection quav.printers (ansible/): its tarball built with
# ansible-galaxy and installed from it into a private folder, then tested
# there with Debian's ansible-core, always under /usr/bin/python3 (a python3
# earlier on PATH may lack Ansible's libraries): the module unit tests
# (pytest), the sanity tests that need no other registry, the documentation
# validator, ansible-doc for each module, and playbooks against several
# `ansible_connection=local` hosts, each with its own loopback test printers.
# The modules run the quav and quav-printer-sim of build/default, never an
# installed copy.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/steps.sh
source scripts/lib/checks.sh

root=$PWD
python=/usr/bin/python3
quav=$root/build/default/src/cli/quav
sim=$root/build/default/tools/printer-sim/quav-printer-sim
out=$root/build/ansible
version=$(sed -n 's/^project(quav-download-tool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
for program in "$quav" "$sim"; do
  [ -x "$program" ] || { echo "$program is missing: run the default stage first" >&2; exit 1; }
done
rm -rf "$out"
mkdir -p "$out"

# ansible-test lists a collection's files with git when the collection sits
# inside a repository, and would find none of the installed copy: that copy
# lives outside the tree.
work=$(mktemp -d)
sims=()
cleanup() {
  local pid
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export ANSIBLE_COLLECTIONS_PATH=$work/collections
export ANSIBLE_PYTHON_INTERPRETER=$python
export ANSIBLE_LOCAL_TEMP=$work/ansible-local ANSIBLE_REMOTE_TEMP=$work/ansible-remote
export ANSIBLE_NOCOLOR=1 ANSIBLE_RETRY_FILES_ENABLED=0 ANSIBLE_DEPRECATION_WARNINGS=0
installed=$ANSIBLE_COLLECTIONS_PATH/ansible_collections/quav/printers

# --- the tarball -------------------------------------------------------------
step ansible-collection-build "$python" /usr/bin/ansible-galaxy collection build ansible --output-path "$out" --force
tarball=$out/quav-printers-$version.0.tar.gz
[ -f "$tarball" ] || { echo "no $tarball: galaxy.yml's version is not the tool's $version.0" >&2; ls "$out" >&2; exit 1; }
step ansible-collection-install "$python" /usr/bin/ansible-galaxy collection install "$tarball" \
  -p "$ANSIBLE_COLLECTIONS_PATH" --force --offline

tarball_complete() {
  local listing file
  listing=$(tar tzf "$tarball")
  for file in README.md MANIFEST.json meta/runtime.yml plugins/modules/send.py plugins/modules/job.py \
    plugins/modules/ports.py plugins/doc_fragments/quav.py docs/using-the-collection.md \
    examples/inventory.yml examples/rollout.yml tests/unit/plugins/modules/test_quav_faults.py \
    tests/playbooks/record.yml; do
    grep -qxF "$file" <<<"$listing" || { echo "missing from the tarball: $file"; return 1; }
  done
  ! grep -E '(__pycache__|\.pyc$)' <<<"$listing"
}
check "the collection tarball quav-printers-$version.0 holds the modules, docs, examples and tests" tarball_complete

# --- unit tests, sanity, documentation -----------------------------------------
check "module unit tests (pytest)" env PYTHONPATH="$ANSIBLE_COLLECTIONS_PATH" PYTHONDONTWRITEBYTECODE=1 \
  "$python" -m pytest -q -p no:cacheprovider "$installed/tests/unit"

python_version=$("$python" -c 'import sys; print("%d.%d" % sys.version_info[:2])')
sanity() {
  cd "$installed" && "$python" /usr/bin/ansible-test sanity --local --python "$python_version" \
    --python-interpreter "$python" --color no \
    --test compile --test shebang --test no-assert --test future-import-boilerplate \
    --test metaclass-boilerplate --test use-argspec-type-path --test line-endings --test empty-init
}
check "ansible-test sanity: compile, shebang and the other offline tests" sanity

# The validator ansible-test would download pip for, run directly with
# Debian's python3-voluptuous; what the collection's sanity ignore file names
# (the GPLv3 header Ansible's own modules carry) is left out.
validate_modules() {
  local validator=/usr/lib/python3/dist-packages/ansible_test/_util/controller/sanity/validate-modules/validate.py
  local report
  report=$(cd "$installed" && "$python" "$validator" --format json --arg-spec \
    --collection ansible_collections/quav/printers --collection-version "$version.0" plugins/modules/*.py) || true
  "$python" - "$installed/tests/sanity/ignore-2.14.txt" "$report" <<'EOF'
import json, sys
ignored = set()
for line in open(sys.argv[1]):
    words = line.split('#', 1)[0].split()
    if len(words) == 2 and words[1].startswith('validate-modules:'):
        ignored.add((words[0], words[1].split(':', 1)[1]))
found = [(path, error) for path, result in json.loads(sys.argv[2] or '{}').items()
         for error in result.get('errors', []) if (path, error['code']) not in ignored]
for path, error in found:
    print('%s: %s: %s' % (path, error['code'], error['msg']))
sys.exit(1 if found else 0)
EOF
}
check "validate-modules finds no error in the modules' documentation and argument specs" validate_modules

module_documented() {
  local text
  text=$("$python" /usr/bin/ansible-doc "quav.printers.$1") || return 1
  grep -q "^> QUAV.PRINTERS.${1^^} " <<<"$text" && grep -q '^EXAMPLES:' <<<"$text" &&
    grep -q '^RETURN VALUES:' <<<"$text" || { echo "$text"; return 1; }
}
for module in send job ports; do
  check "ansible-doc quav.printers.$module renders its options, examples and return values" \
    module_documented "$module"
done
retry_documented() {
  local text
  text=$("$python" /usr/bin/ansible-doc quav.printers.send) || return 1
  grep -q "until: not result.retry" <<<"$text" && grep -q '^- retry$' <<<"$text" || { echo "$text"; return 1; }
}
check "ansible-doc quav.printers.send documents retry and retrying on it with until" retry_documented

# --- playbooks against local hosts with loopback test printers ---------------
head -c 70000 /dev/urandom >"$work/firmware.bin"
firmware_sha256=$(sha256sum "$work/firmware.bin" | cut -d' ' -f1)

# start_printer NAME [OPTIONS...]: a loopback test printer keeping every byte
# in $work/NAME.bin; its address in $printer_address.
start_printer() {
  local name=$1 log=$work/$1.log
  shift
  "$sim" --listen 127.0.0.1:0 --record "$work/$name.bin" "$@" >"$log" 2>&1 &
  sims+=("$!")
  for _ in $(seq 100); do grep -q 'printer ready on' "$log" && break; sleep 0.05; done
  printer_address=$(sed -n 's/.*printer ready on \(127\.0\.0\.1:[0-9]*\).*/\1/p' "$log")
  [ -n "$printer_address" ] || { echo "test printer $name did not start:" >&2; cat "$log" >&2; return 1; }
}

# stream_holds NAME KIND...: the test printer finds exactly these items in
# what printer NAME took, each one well-formed.
stream_holds() {
  local name=$1 judged kinds
  shift
  judged=$("$sim" --json "$work/$name.bin") || { echo "$name: $judged"; return 1; }
  kinds=$(sed -n 's/.*"kind": *"\([a-z_]*\)".*/\1/p' <<<"$judged" | xargs)
  [ "$kinds" = "$*" ] || { echo "$name took: ${kinds:-nothing}, expected: $*"; echo "$judged"; return 1; }
}

playbook() {
  "$python" /usr/bin/ansible-playbook "$@"
}

# The example rollout on three hosts, one printer stalled: the stalled host
# is retried, as quav says a stall may pass, then fails naming `stalled`; the
# others go on to their fonts.
start_printer site-a-1
a1=$printer_address
start_printer site-a-2
a2=$printer_address
start_printer site-b-1
b1=$printer_address
start_printer site-c-1 --stall-after 1000
c1=$printer_address
cat >"$work/rollout-inventory.yml" <<EOF
all:
  vars:
    ansible_connection: local
    ansible_python_interpreter: $python
    quav_program: $quav
    stall_timeout: 1
  hosts:
    site-a:
      printers: [{name: a-1, port: "tcp:$a1"}, {name: a-2, port: "tcp:$a2"}]
    site-b:
      printers: [{name: b-1, port: "tcp:$b1"}]
    site-c:
      printers: [{name: c-1, port: "tcp:$c1"}]
EOF
rollout_status=0
(cd "$installed/examples" && JUNIT_OUTPUT_DIR=$work/junit playbook -i "$work/rollout-inventory.yml" rollout.yml \
  -e "firmware_src=$work/firmware.bin firmware_sha256=$firmware_sha256 restart_wait=1 retry_delay=1") \
  >"$out/rollout.log" 2>&1 || rollout_status=$?

rollout_recap() {
  local log=$out/rollout.log
  [ "$rollout_status" -eq 2 ] || { echo "ansible-playbook exited $rollout_status, expected 2 (a host failed)"; cat "$log"; return 1; }
  # The pause runs once for the batch, counted for one host only.
  grep -qE '^site-a +: ok=[23] +changed=2 +unreachable=0 +failed=0' "$log" &&
    grep -qE '^site-b +: ok=[23] +changed=2 +unreachable=0 +failed=0' "$log" &&
    grep -qE '^site-c +: ok=0 +changed=0 +unreachable=0 +failed=1' "$log" || { cat "$log"; return 1; }
  grep -E '^fatal: \[site-c\]|^failed: \[site-c\]' -A3 "$log" | grep -q 'stalled' || { cat "$log"; return 1; }
  grep -q '^FAILED - RETRYING: \[site-c\]: Firmware' "$log" || { cat "$log"; return 1; }
}
check "the example rollout on three hosts: two changed, the stalled one retried, then failed naming stalled" rollout_recap
check "printer a-1 took the firmware and both fonts, judged well-formed" stream_holds site-a-1 firmware font font
check "printer a-2 took the firmware and both fonts, judged well-formed" stream_holds site-a-2 firmware font font
check "printer b-1 took the firmware and both fonts, judged well-formed" stream_holds site-b-1 firmware font font

junit_lists_every_host() {
  local xml
  xml=$(cat "$work"/junit/*.xml) || return 1
  for host in site-a site-b site-c; do
    grep -q "name=\"\[$host\] " <<<"$xml" || { echo "no test case for $host"; echo "$xml"; return 1; }
  done
  grep -A3 '<testcase[^>]*name="\[site-c\] ' <<<"$xml" | grep -q '<failure' &&
    grep -q 'stalled' <<<"$xml" || { echo "$xml"; return 1; }
}
check "the rollout's JUnit file lists every host, site-c's firmware failed as stalled" junit_lists_every_host

# The restart wait follows a firmware that was sent: a first run with a
# record waits, a second one (everything recorded) and one in check mode do
# not; rollout_force sends it again, and waits again.
start_printer site-d-1
cat >"$work/rollout-once-inventory.yml" <<EOF
all:
  vars:
    ansible_connection: local
    ansible_python_interpreter: $python
    quav_program: $quav
    send_record: $work/site-d-sends.json
  hosts:
    site-d:
      printers: [{name: d-1, port: "tcp:$printer_address"}]
EOF
rollout_waits() {
  local expected=$1 log=$out/rollout-once.log section
  shift
  (cd "$installed/examples" && playbook -i "$work/rollout-once-inventory.yml" rollout.yml \
    -e "firmware_src=$work/firmware.bin firmware_sha256=$firmware_sha256 restart_wait=1" "$@") >"$log" 2>&1 ||
    { cat "$log"; return 1; }
  section=$(sed -n '/^TASK \[Wait while the printers restart\]/,/^TASK \[Fonts\]/p' "$log")
  case $expected in
    waits) grep -q '^ok: \[site-d\]' <<<"$section" ;;
    skips) grep -q '^skipping: \[site-d\]' <<<"$section" ;;
  esac || { echo "the restart wait did not $expected"; cat "$log"; return 1; }
}
check "the rollout waits for the restart after a firmware was sent" rollout_waits waits
check "a second rollout, everything recorded, sends nothing and does not wait" rollout_waits skips
check "a rollout in check mode does not wait" rollout_waits skips --check
check "a rollout with rollout_force sends again and waits" rollout_waits waits -e rollout_force=true
check "printer d-1 took the firmware and both fonts twice, no more" stream_holds site-d-1 firmware font font firmware font font

# Every module's features on two hosts, each with its own printers.
features_inventory=$work/features-inventory.yml
printf 'all:\n  vars:\n    ansible_connection: local\n    ansible_python_interpreter: %s\n    quav_program: %s\n' \
  "$python" "$quav" >"$features_inventory"
printf '    firmware_src: %s\n    firmware_sha256: %s\n    firmware_size: 70000\n  hosts:\n' \
  "$work/firmware.bin" "$firmware_sha256" >>"$features_inventory"
for host in bench-1 bench-2; do
  start_printer "$host-bench"
  bench=$printer_address
  start_printer "$host-good"
  good=$printer_address
  start_printer "$host-stuck" --stall-after 0
  stuck=$printer_address
  mkdir -p "$work/$host"
  printf '[network]\n"Bench printer" = "tcp:%s"\n' "$bench" >"$work/$host/settings.toml"
  cat >"$work/$host/job.toml" <<EOF
version = 1
name = "$host"
[[file]]
id = "fw"
path = "$work/firmware.bin"
sha256 = "$firmware_sha256"
[[printer]]
name = "good"
port = "tcp:$good"
[[printer]]
name = "stuck"
port = "tcp:$stuck"
[[step]]
firmware = "fw"
EOF
  # Nothing listens on port 1 of the loopback.
  printf 'version = 1\nname = "refusing"\n[[printer]]\nname = "good"\nport = "tcp:%s"\n[[printer]]\nname = "refusing"\nport = "tcp:127.0.0.1:1"\n[[step]]\ninit = true\n' \
    "$good" >"$work/$host/refusing-job.toml"
  cat >>"$features_inventory" <<EOF
    $host:
      quav_config: $work/$host/settings.toml
      send_record: $work/$host/sends.json
      job_path: $work/$host/job.toml
      refusing_job_path: $work/$host/refusing-job.toml
      job_report: $work/$host/report.json
EOF
done
features() {
  playbook -i "$features_inventory" "$installed/tests/playbooks/features.yml" >"$out/features.log" 2>&1 ||
    { cat "$out/features.log"; return 1; }
}
check "playbook: ports, check mode, hash mismatch, record and force, the job module, on two hosts" features
for host in bench-1 bench-2; do
  check "$host: its bench printer took the recorded and the forced firmware only" \
    stream_holds "$host-bench" firmware firmware
  check "$host: the job's good printer took its firmware from the job and from --only" \
    stream_holds "$host-good" firmware firmware
done

# The record: planted links, a re-pointed label and quav_timeout, on one host.
start_printer label-first
label_first=$printer_address
start_printer label-second
label_second=$printer_address
start_printer bounded --stall-after 20000
stalled=$printer_address
shared=$(mktemp -d /tmp/quav-shared.XXXXXX)
chmod 1777 "$shared"
echo -n untouched >"$work/planted-target"
mkdir -p "$work/label"
record_play() {
  playbook -i "localhost," -e "ansible_connection=local ansible_python_interpreter=$python quav_program=$quav" \
    -e "firmware_src=$work/firmware.bin shared_folder=$shared planted_target=$work/planted-target" \
    -e "label_config=$work/label/settings.toml label_first=$label_first label_second=$label_second" \
    -e "stalled_port=$stalled" "$installed/tests/playbooks/record.yml" >"$out/record.log" 2>&1 ||
    { cat "$out/record.log"; return 1; }
}
check "playbook: planted record links refused, a re-pointed label sent to, quav_timeout cancelling a send" record_play
rm -rf "$shared"
check "the label's first printer took the firmware once" stream_holds label-first firmware
check "the printer label-a was pointed at next took it too" stream_holds label-second firmware

# Two plays at once on one record, eight hosts each on the same eight
# printers: every printer takes the firmware once.
concurrent_inventory=$work/concurrent-inventory.yml
printf 'all:\n  vars:\n    ansible_connection: local\n    ansible_python_interpreter: %s\n  hosts:\n' "$python" \
  >"$concurrent_inventory"
for n in $(seq 8); do
  start_printer "shared-$n"
  printf '    shared-%s: {port: "tcp:%s"}\n' "$n" "$printer_address" >>"$concurrent_inventory"
done
cat >"$work/concurrent.yml" <<EOF
- hosts: all
  gather_facts: false
  tasks:
    - quav.printers.send:
        quav: $quav
        action: firmware
        port: "{{ port }}"
        src: $work/firmware.bin
        record: $work/shared-sends.json
EOF
two_plays() {
  local a=0 b=0 first
  playbook -f 8 -i "$concurrent_inventory" "$work/concurrent.yml" >"$out/concurrent-1.log" 2>&1 &
  first=$!
  playbook -f 8 -i "$concurrent_inventory" "$work/concurrent.yml" >"$out/concurrent-2.log" 2>&1 || b=$?
  wait "$first" || a=$?
  [ "$a" -eq 0 ] && [ "$b" -eq 0 ] || { cat "$out"/concurrent-*.log; return 1; }
}
check "two plays at once on one record, eight hosts each" two_plays
one_firmware_each() {
  local n
  for n in $(seq 8); do stream_holds "shared-$n" firmware || return 1; done
}
check "each of the eight printers took the firmware once" one_firmware_each

checks_done ansible
