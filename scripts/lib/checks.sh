# Sourced by the package stages: named checks that count what passed.
#   check NAME COMMAND...   passes when the command succeeds; its output is
#                           shown when it does not.
#   firmware_confirmed SIM FILE SIZE
#                           the test printer SIM finds one well-formed
#                           firmware of SIZE bytes in FILE.
#   checks_done STAGE       prints "STAGE: N passed, N failed"; fails if any did.
# The commands run under `||`, where `set -e` does not hold: a check function
# chains its steps with && or returns on each failure itself.

passed=0
failed=0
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

checks_done() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

firmware_confirmed() {
  "$1" --json "$2" | grep -q "\"kind\": *\"firmware\".*\"size\": *$3.*\"crc_ok\": *true"
}
