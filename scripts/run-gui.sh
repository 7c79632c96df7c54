#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
exec ./build/default/src/app/quav-download-tool "$@"
