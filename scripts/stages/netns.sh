#!/usr/bin/env bash
# The DNS-SD tests, each in network namespaces of its own (tests/netns/bed.sh),
# against the default build: netns.sh [CTEST-ARGS...]. Needs root; without it,
# or where namespaces cannot be made, the tests skip and say why.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/steps.sh

step netns-install scripts/install-deps.sh netns
# Each test says so too, but ctest shows a skip without its reason.
if ! why=$(bash -c 'set -euo pipefail; source tests/netns/bed.sh; bed_require_namespaces'); then
  echo "$why"
fi
ctest --preset netns -j "${JOBS:-2}" "$@"
