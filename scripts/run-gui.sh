#!/usr/bin/env bash
# Installs what is missing, builds the desktop tool and starts it. Only the
# programs the window needs are built (the desktop tool, and quav, which it
# points at where there is no display): no tests, no fuzz replays.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/steps.sh

say() { echo "run-gui.sh: $*" >&2; }

say "checking the packages the build needs (scripts/install-deps.sh)"
scripts/install-deps.sh
say "configuring build/default (log: build/logs/run-gui-configure.log)"
step run-gui-configure cmake --preset default
say "building quav-download-tool and quav; [done/total] counts the steps"
cmake --build --preset default --target quav-download-tool quav
say "starting build/default/src/app-qt/quav-download-tool"
exec ./build/default/src/app-qt/quav-download-tool "$@"
