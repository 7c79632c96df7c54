#!/usr/bin/env bash
# The test command: installs what is missing, builds everything and runs every
# test, in named stages. CI runs it on a fresh Debian 12 machine with 2 cores
# (.ci/run), where it must finish in under 30 minutes. Arguments go to ctest
# in the default and asan stages (e.g. -R serial).
#
# How it is built, and how to add a stage:
# - A stage is one command: `stage NAME COMMAND...` runs it and prints its
#   duration; `stage_beside NAME COMMAND...` starts it beside the stages that
#   follow (for stages that mostly wait, such as tests under Wine, overlapping
#   a build), and `wait_stages` waits for those. A failed stage does not stop
#   the others; `finish_stages` prints every stage's result and duration and
#   exits 1 if any failed.
# - A stage that needs more than one line lives in scripts/stages/NAME.sh
#   (see preset.sh) and sources scripts/lib/steps.sh for its set-up steps:
#   `step NAME COMMAND...` logs a step to build/logs/NAME.log and prints that
#   log if it fails; `retry N NAME COMMAND...` tries a flaky step up to N times.
#   Never send a set-up step's output to /dev/null: a failure must show why.
# - Packages a stage needs go into scripts/install-deps.sh, so that the one
#   install stage fetches them all in one go on a fresh machine.
# - Keep the whole under 30 minutes: the cores are busy compiling most of the
#   time, so a new build is best placed where something else only waits.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

stage install scripts/install-deps.sh --with-tests
stop_if_failed

stage default scripts/stages/preset.sh default "$@"
stage asan scripts/stages/preset.sh asan "$@"
# Wine now and then fails to start a process at all; one more try tells that
# from a real fault, which fails both times.
stage windows scripts/test-windows.sh --repeat until-pass:2
stage fuzz scripts/stages/fuzz.sh

finish_stages
