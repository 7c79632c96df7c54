# Sourced by the package stages: named checks that count what passed.
#   check NAME COMMAND...   passes when the command succeeds; its output is
#                           shown when it does not.
#   skip NAME REASON        a check that cannot run here, said with why.
#   firmware_confirmed SIM FILE SIZE
#                           the test printer SIM finds one well-formed
#                           firmware of SIZE bytes in FILE.
#   checks_done STAGE       prints "STAGE: N passed, N failed" (and the number
#                           skipped, if any); fails if any failed.
# The commands run under `||`, where `set -e` does not hold: a check function
# chains its steps with && or returns on each failure itself.

passed=0
failed=0
skipped=0
pass() {
  echo "ok      $1"
  passed=$((passed + 1))
}
fail() {
  echo "FAILED  $1"
  shift
  [ $# -gt 0 ] && printf '        %s\n' "$@"
  failed=$((failed + 1))
}
check() {
  local name=$1 output status=0
  shift
  output=$("$@" 2>&1) || status=$?
  if [ "$status" -eq 0 ]; then pass "$name"; else fail "$name (exit $status)" "$output"; fi
}

skip() {
  echo "SKIPPED $1: $2"
  skipped=$((skipped + 1))
}

checks_done() {
  local also=""
  [ "$skipped" -eq 0 ] || also=", $skipped skipped"
  echo "$1: $passed passed, $failed failed$also"
  [ "$failed" -eq 0 ]
}

firmware_confirmed() {
  "$1" --json "$2" | grep -q "\"kind\": *\"firmware\".*\"size\": *$3.*\"crc_ok\": *true"
}
