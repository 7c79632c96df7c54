#!/bin/sh
# quav sets COM1, which Wine maps to a pseudo-terminal, to 115200 8N1; the
# Linux side reads the line back. Usage: com1_line_check.sh WINE QUAV_EXE
wine=$1
quav=$2
tty=${QUAV_WINE_COM1_TTY:-}
if [ -z "$tty" ]; then
  echo "COM1 is not mapped to a terminal in this Wine prefix (scripts/test-windows.sh does it)"
  exit 77
fi
out=$(mktemp -d) || exit 1
trap 'rm -rf "$out"' EXIT

# A pseudo-terminal keeps 8 data bits and no parity whatever it is told;
# speed and stop bits show whether quav set the line.
stty -F "$tty" 9600 cstopb || exit 1
# Given as a Windows device path, the way a port beyond the list is named.
"$wine" "$quav" -q -p '\\.\COM1' init >"$out/stdout" 2>"$out/stderr"
rc=$?
cat "$out/stderr"
[ "$rc" -eq 0 ] || { echo "quav -p \\.\COM1 init exited with $rc"; exit 1; }

line=$(stty -F "$tty" -a) || exit 1
echo "$line" | head -n 1
for want in "speed 115200 baud" "cs8" "-parenb" "-cstopb"; do
  case "$line" in
    *"$want"*) ;;
    *) echo "COM1's line lacks \"$want\""; exit 1 ;;
  esac
done
# A terminal has no modem lines: quav says so, naming the port, and sends.
grep -q "COM1" "$out/stderr" || { echo "no notice about COM1's clear-to-send line"; exit 1; }
