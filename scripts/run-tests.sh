#!/usr/bin/env bash
# The test command: installs what is missing, builds everything and runs every
# test, in named stages. CI runs it on a fresh Debian 12 machine with 2 cores
# (.ci/run), where it must finish in under 30 minutes. Arguments go to ctest
# in the default and asan stages (e.g. -R serial).
#
# How it is built, and how to add a stage:
# - A stage is one command: `stage NAME COMMAND...` runs it and prints its
#   duration and processor time; `stage_beside NAME COMMAND...` starts it
#   beside the stages that follow (for stages that mostly wait, such as tests
#   under Wine, overlapping a build); `wait_stages [NAME...]` waits for those
#   and prints their output. A failed stage does not stop the others;
#   `finish_stages` prints every stage's result and exits 1 if any failed.
# - A stage that needs more than one line lives in scripts/stages/NAME.sh
#   (see preset.sh, fuzz.sh) and sources scripts/lib/steps.sh for its set-up
#   steps: `step NAME COMMAND...` logs a step to build/logs/NAME.log and
#   prints that log if it fails; `retry N NAME COMMAND...` tries a flaky step
#   up to N times. Never send a set-up step's output to /dev/null: a failure
#   must show why. Call these helpers as plain lines, never under `if`, `||`
#   or `&&`, where bash stops honouring `set -e` inside them.
# - Packages go into a group of scripts/install-deps.sh: `tests` is fetched
#   before the first build, the others while the default build runs.
# - Keep the whole under 30 minutes on 2 cores: the cores are busy compiling
#   most of the time, so a stage that mostly waits belongs beside a build,
#   and JOBS (default 2) is what each build may use.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

stage install scripts/install-deps.sh tests
stop_if_failed
stage_beside install-more scripts/install-deps.sh windows fuzz package ansible netns page

stage default scripts/stages/preset.sh default "$@"

wait_stages install-more
# The DNS-SD tests in network namespaces, against the default build; they
# mostly wait on daemons.
stage_beside netns scripts/stages/netns.sh
# The report's page as a browser draws it, against the default build; it
# mostly waits on the browser.
stage_beside page scripts/stages/page.sh
# Wine now and then fails to start a process at all; one more try tells that
# from a real fault, which fails both times. The tests mostly wait on Wine.
stage_beside windows scripts/test-windows.sh --repeat until-pass:2
# The Ansible collection's tarball and tests, against the default build's quav.
stage ansible scripts/stages/ansible.sh
stage asan scripts/stages/preset.sh asan "$@"
stage fuzz scripts/stages/fuzz.sh
# The .deb, made from the default build; then the Windows zip and installer,
# made from the Windows build once its stage has ended.
stage package scripts/stages/package.sh
wait_stages windows netns page
stage package-windows scripts/stages/package-windows.sh

finish_stages
