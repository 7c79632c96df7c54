#!/bin/sh
# The job window under Wine, driven in its own process through its messages
# and keys, on test printers of the Linux build listening on loopback (the
# Windows test printer has no --listen): four that take every byte at a
# printer's pace, one that stops reading part of the way, one that resets
# every connection, and one more for the picture's run. What each printer
# received is judged by the test program against the reports the window saved.
#   job_window_check.sh WINE TESTS.exe LINUX_PRINTER_SIM [PICTURE.png]
# (the new job dialog's picture is made beside PICTURE.png, as new-job-windows.png)
# Exit 77 (skipped) without a display or a Linux test printer.
wine=$1 tests=$2 sim=$3 picture=${4:-}
[ -n "${DISPLAY:-}" ] || { echo "no display (scripts/test-windows.sh starts Xvfb)"; exit 77; }
if [ -z "$sim" ] || [ ! -x "$sim" ]; then
  echo "no test printer of the Linux build here (build the default preset first)"
  exit 77
fi
out=$(mktemp -d) || exit 1
pids=""
stop_printers() {
  for p in $pids; do kill "$p" 2>/dev/null; done
  for p in $pids; do wait "$p" 2>/dev/null; done
  pids=""
}
trap 'stop_printers; rm -rf "$out"' EXIT

# name and options of each test printer; each one's log holds its items (JSON)
# and its connections' ends, in the order they came.
start_printer() {
  name=$1
  shift
  "$sim" --listen 127.0.0.1:0 --json "$@" >"$out/$name.log" 2>&1 &
  pids="$pids $!"
}
for n in 1 2 3 4 7; do
  start_printer p$n --rate 400000
done
start_printer p5 --stall-after 120000
start_printer p6 --reset-after 0
for n in 1 2 3 4 5 6 7; do
  tries=0
  until grep -q "printer ready on" "$out/p$n.log"; do
    tries=$((tries + 1))
    [ $tries -lt 100 ] || { echo "test printer p$n did not start"; cat "$out/p$n.log"; exit 1; }
    sleep 0.1
  done
done
port() { sed -n 's/.*printer ready on /tcp:/p' "$out/$1.log"; }

head -c 1200000 /dev/urandom >"$out/fw.bin"
# job.toml NAMES...: the six printers named, the firmware, a wait and init.
write_job() {
  file=$1
  shift
  {
    printf 'version = 1\nname = "%s"\n[run]\nstall_timeout = 3\n' "$file"
    printf '[[file]]\nid = "fw"\npath = "fw.bin"\nsha256 = "%s"\n' "$(sha256sum "$out/fw.bin" | cut -d' ' -f1)"
    for name in "$@"; do
      printf '[[printer]]\nname = "%s"\nport = "%s"\n' "$name" "$(port "$name")"
    done
    printf '[[step]]\nfirmware = "fw"\n[[step]]\nwait = 0.2\n[[step]]\ninit = true\n'
  } >"$out/$file"
}
write_job drill.toml p1 p2 p3 p4 p5 p6
# The canary first, and a question before the rest.
printf '[[wave]]\nprinters = ["p1"]\npause = "ask"\n' >>"$out/drill.toml"
write_job picture.toml p1 p2 p3 p4 p5 p7

mkdir "$out/pictures"
# Bounded, so that a window that hangs fails here, not at ctest's time-out.
QUAV_JOB_DRILL=$out QUAV_WINDOW_PICTURES=$out/pictures timeout -k 5 240 "$wine" "$tests" >"$out/tests.txt" 2>&1
rc=$?
cat "$out/tests.txt"
[ "$rc" -ne 124 ] || { echo "the job window's tests did not end within 240 s"; exit 1; }
if [ -n "$picture" ] && [ -f "$out/pictures/job-window-windows.bmp" ]; then
  convert "$out/pictures/job-window-windows.bmp" "$picture" && echo "picture in $picture"
fi
# The dialog of "New from found printers…", beside it.
if [ -n "$picture" ] && [ -f "$out/pictures/new-job-windows.bmp" ]; then
  convert "$out/pictures/new-job-windows.bmp" "$(dirname "$picture")/new-job-windows.png" &&
    echo "picture in $(dirname "$picture")/new-job-windows.png"
fi
[ "$rc" -eq 0 ] || { for n in 1 2 3 4 5 6 7; do echo "--- p$n"; cat "$out/p$n.log"; done; exit 1; }
