#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once
# optimised, once under AddressSanitizer and UndefinedBehaviorSanitizer, and
# the Windows flavour cross-built and run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --with-tests
for preset in default asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2 "$@"
done
# Wine now and then fails to start a process at all; one more try tells that
# from a real fault, which fails both times.
scripts/test-windows.sh --repeat until-pass:2
