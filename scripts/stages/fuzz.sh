#!/usr/bin/env bash
# Builds the fuzz targets (the `fuzz` preset: clang, libFuzzer, ASan/UBSan)
# and runs each for a bounded time, a few at once, starting from its
# checked-in corpus in tests/fuzz/corpus/NAME.
#   FUZZ_SECONDS  time per target (default 30)
#   JOBS          targets run at once (default 2)
# A crash fails the stage with the fuzzer's report; the input that caused it
# is in build/fuzz/crashes/. Copy it into tests/fuzz/corpus/NAME/ once fixed:
# every build replays the corpus as a test (fuzz_corpus.NAME).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/steps.sh

seconds=${FUZZ_SECONDS:-30}
jobs=${JOBS:-2}
build=build/fuzz
step fuzz-configure cmake --preset fuzz
step fuzz-build cmake --build --preset fuzz -j "$jobs"

run_target() {
  local name=$1
  mkdir -p "$build/corpus/$name" "$build/crashes"
  # New inputs go to the build folder; the checked-in corpus is only read.
  "$build/tests/fuzz/quav_fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" \
    "$build/corpus/$name" "tests/fuzz/corpus/$name"
}

names=()
for dir in tests/fuzz/corpus/*/; do names+=("$(basename "$dir")"); done

failed=0
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  echo "fuzzing $name for ${seconds}s"
  step "fuzz-$name" run_target "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

for name in "${names[@]}"; do
  grep -h "stat::number_of_executed_units" "$QUAV_LOGS/fuzz-$name.log" | sed "s/^/$name: /" || true
done
exit "$failed"
