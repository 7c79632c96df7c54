#!/usr/bin/env bash
# Runs a program on a virtual display of its own, and with --openbox under a
# real window manager, which frames the windows and tells their frames.
#
#   run-on-display.sh [--openbox] PROGRAM [ARGS...]
set -euo pipefail

wm=""
if [ "${1:-}" = --openbox ]; then
  wm=openbox
  shift
fi
if [ -z "${QUAV_ON_VIRTUAL_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env QUAV_ON_VIRTUAL_DISPLAY=1 "$0" ${wm:+--openbox} "$@"
fi

wm_pid=""
cleanup() { [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -n "$wm" ]; then
  openbox >"${TMPDIR:-/tmp}/openbox-$$.log" 2>&1 &
  wm_pid=$!
  # The manager is in charge once it has announced itself on the root window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start" >&2; exit 1; }
fi
export QT_QPA_PLATFORM=xcb
"$@"
