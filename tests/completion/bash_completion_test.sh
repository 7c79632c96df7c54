#!/usr/bin/env bash
# bash_completion_test.sh COMPLETION BINDIR
# quav's bash completion as a user meets it: an interactive bash on a
# pseudo-terminal (a tmux pane), words typed, Tab pressed once, and the line
# read back from the screen. quav is the one in BINDIR. The fonts come from a
# private font folder, the serial ports from a fake device tree (umockdev), the
# [network] printers from the settings.
set -euo pipefail
completion=$(realpath "$1")
bin=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/checks.sh"

[ -r /usr/share/bash-completion/bash_completion ] || {
  echo "bash-completion is not installed (scripts/install-deps.sh tests)" >&2
  exit 1
}

work=$(mktemp -d)
tmux=(tmux -S "$work/tmux.socket" -f /dev/null)
cleanup() {
  "${tmux[@]}" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Four fonts: three that share "DejaVu Sans", one on its own.
mkdir -p "$work/fonts" "$work/config/quav-download-tool"
for font in dejavu/DejaVuSans.ttf dejavu/DejaVuSansMono.ttf dejavu/DejaVuSansMono-Bold.ttf \
  liberation/LiberationSerif-Regular.ttf; do
  cp "/usr/share/fonts/truetype/$font" "$work/fonts/"
done
echo "<fontconfig><dir>$work/fonts</dir><cachedir>$work/font-cache</cachedir></fontconfig>" >"$work/fonts.conf"
printf '[network]\n"Shipping desk" = "tcp:127.0.0.1:9"\n' >"$work/config/quav-download-tool/settings.toml"
printf '[network]\n"Label room" = "tcp:127.0.0.1:9"\n' >"$work/other.toml"
# Readline as it comes, but never asking before a long list and never ringing.
printf 'set completion-query-items 0\nset page-completions off\nset bell-style none\n' >"$work/inputrc"

"${tmux[@]}" new-session -d -x 250 -y 50 \
  env -i HOME="$work" PATH="$bin:/usr/bin:/bin" TERM=xterm LANG=C.UTF-8 INPUTRC="$work/inputrc" \
  HISTFILE=/dev/null FONTCONFIG_FILE="$work/fonts.conf" XDG_CONFIG_HOME="$work/config" \
  umockdev-run -d "$here/serial_adapter.umockdev" -- bash --norc --noprofile

screen() {
  "${tmux[@]}" capture-pane -p -J
}

# wait_for_line PATTERN: the last screen line matching PATTERN (grep -E),
# once one appears; fails after 20 s.
wait_for_line() {
  local line
  for _ in $(seq 200); do
    line=$(screen | grep -E -- "$1" | tail -1) && { printf '%s\n' "$line"; return 0; }
    sleep 0.1
  done
  echo "no line matching \"$1\" on the screen:" >&2
  screen >&2
  return 1
}

"${tmux[@]}" send-keys -l "PS1='\$ '; source /usr/share/bash-completion/bash_completion; source '$completion'; clear"
"${tmux[@]}" send-keys Enter
wait_for_line '^\$ $' >/dev/null

# completes TYPED EXPECTED: after TYPED and one Tab the line reads EXPECTED.
# A marker typed after the Tab shows that the completion is done and where
# the line ends.
completes() {
  local typed=$1 expected=$2 line
  "${tmux[@]}" send-keys C-u C-l
  "${tmux[@]}" send-keys -l "$typed"
  "${tmux[@]}" send-keys Tab
  "${tmux[@]}" send-keys -l "@@"
  line=$(wait_for_line '@@$') || return 1
  line=${line#\$ }
  [ "$line" = "$expected@@" ] || {
    echo "typed:    $typed<Tab>"
    echo "expected: $expected"
    echo "got:      ${line%@@}"
    return 1
  }
}

# runs_after_tab TYPED FILE: TYPED, one Tab, then the line is run; quav must
# succeed and FILE hold what it sent.
runs_after_tab() {
  "${tmux[@]}" send-keys C-u C-l
  "${tmux[@]}" send-keys -l "$1"
  "${tmux[@]}" send-keys Tab
  "${tmux[@]}" send-keys -l ' && echo "quav exit $?" || echo "quav exit $?"'
  "${tmux[@]}" send-keys Enter
  local line
  line=$(wait_for_line '^quav exit [0-9]+$') || return 1
  [ "$line" = "quav exit 0" ] || { screen; return 1; }
}

font_sent() {
  local out=$work/font.out
  runs_after_tab "quav -q --port file:$out font \"DejaVu Sans Mono Bold (T" &&
    head -c 40 "$out" | grep -qF $'\r\n~H,TTF,ADejaVu Sans Mono Bold (TrueType),'
}

# --- font names, quoted or not --------------------------------------------
check "a font name in double quotes: whole, quote closed" \
  completes 'quav font "DejaVu Sans Mono Bold (T' 'quav font "DejaVu Sans Mono Bold (TrueType)" '
check "a font name in single quotes: whole, quote closed" \
  completes "quav font 'Lib" "quav font 'Liberation Serif (TrueType)' "
check "a font name without quotes: whole, blanks and brackets escaped" \
  completes 'quav font Lib' 'quav font Liberation\ Serif\ \(TrueType\) '
check "a font name typed with backslashes: whole" \
  completes 'quav font DejaVu\ Sans\ Mono\ B' 'quav font DejaVu\ Sans\ Mono\ Bold\ \(TrueType\) '
check "font names sharing words: all they share, past the first blank" \
  completes 'quav font D' 'quav font DejaVu\ Sans\ '
check "font names sharing words, in quotes: all they share" \
  completes 'quav font "D' 'quav font "DejaVu Sans '
check "a font name completed in quotes is sent as it stands" font_sent

# --- the word after every option that takes a value is that value --------
for option in "--port USB" "-p USB" "--port=USB" "--trace t.txt" "--config $work/other.toml" \
  "--cts-timeout 5" "--stall-timeout 5" "--net-timeout 5" "--usb-vendor 04B8"; do
  check "the subcommand after $option" completes "quav $option ud" "quav $option udev-rule "
done
check "a font after a value option" \
  completes 'quav --net-timeout 5 font "DejaVu Sans Mono B' 'quav --net-timeout 5 font "DejaVu Sans Mono Bold (TrueType)" '

# --- --port --------------------------------------------------------------
check "--port: a designed connection" completes 'quav --port LP' 'quav --port LPT1 '
check "--port: tcp:, ready for the host" completes 'quav --port tc' 'quav --port tcp:'
check "--port: a serial port the system has (quav ports --names)" \
  completes 'quav --port ttyU' 'quav --port ttyUSB0 '
check "--port: a [network] name, blank escaped" completes 'quav --port Ship' 'quav --port Shipping\ desk '
check "--port: a [network] name in quotes" completes 'quav --port "Ship' 'quav --port "Shipping desk" '
check "--port=: a [network] name" completes 'quav --port=Ship' 'quav --port=Shipping\ desk '
check "--port: the [network] names of the --config file on the line" \
  completes "quav --config $work/other.toml --port Lab" "quav --config $work/other.toml --port Label\\ room "

check "job check: its own options" completes 'quav job check --pro' 'quav job check --probe '
check "job: the page of a report" completes 'quav job rep' 'quav job report '
check "job report: its own options" completes 'quav job report r.json --ht' 'quav job report r.json --html '
check "job run: the page" completes 'quav job run j.toml --ht' 'quav job run j.toml --html '
# --- discover ---------------------------------------------------------------
check "discover: the subcommand" completes 'quav disc' 'quav discover '
check "discover: its options, after one that takes seconds" \
  completes 'quav discover --time 5 --as-p' 'quav discover --time 5 --as-printers '

checks_done "bash completion"
