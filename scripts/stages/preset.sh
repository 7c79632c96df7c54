#!/usr/bin/env bash
# One CMake preset configured, built and tested: preset.sh PRESET [CTEST-ARGS...]
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/steps.sh

preset=$1
shift
step "$preset-configure" cmake --preset "$preset"
step "$preset-build" cmake --build --preset "$preset" -j "${JOBS:-2}"
ctest --preset "$preset" -j "${JOBS:-2}" "$@"
