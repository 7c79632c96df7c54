#!/bin/bash
# Runs check_layers.sh on a small tree that keeps its own folder table, once
# as it is (it must pass) and once per breach below (each must fail, naming
# the file or row and the rule broken).
# Usage: check_layers_test.sh CHECK_LAYERS_SH
set -u
checker=${1:?usage: check_layers_test.sh CHECK_LAYERS_SH}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() { # folder
    local t=$1
    mkdir -p "$t/docs" "$t/src"/{checksum,text/linux,port/linux,connection,window,cli} "$t/tools/printer-sim/linux"
    cat >"$t/docs/ARCHITECTURE.md" <<'EOF'
# Architecture

| Folder | What it is | May include |
|---|---|---|
| `src/checksum` | sums | — |
| `src/text` | paths | — |
| `src/port` | devices | `text` |
| `src/connection` | the catalog | `text`, `port` |
| `src/window` | the model | `connection` |
| `src/cli` | the tool | `port`, `connection`, CLI11 |
| `tools/printer-sim` | the test printer | `checksum`, `text` |

After the table.
EOF
    printf '#include <cstdint>\n' >"$t/src/checksum/crc.h"
    printf '#include <string>\n' >"$t/src/text/path.h"
    printf '#include "text/path.h"\n#include <unistd.h>\n' >"$t/src/text/linux/path.cpp"
    printf '#include "port/device.h"\n#include "text/path.h"\n' >"$t/src/port/device.cpp"
    printf '#include <string>\n' >"$t/src/port/device.h"
    printf '#include "port/linux/kind.h"\n#include <termios.h>\n' >"$t/src/port/linux/kind.cpp"
    printf '#include "port/device.h"\n#include "text/path.h"\n' >"$t/src/connection/catalog.h"
    printf '#include "connection/catalog.h"\n#include "quav/version.h"\n' >"$t/src/window/model.h"
    printf '#include <CLI/CLI.hpp>\n#include "connection/catalog.h"\n#include "port/device.h"\n' >"$t/src/cli/main.cpp"
    printf '#include "checksum/crc.h"\n#include "text/path.h"\n#include "fd.h"\n' >"$t/tools/printer-sim/main.cpp"
    printf '#include <pty.h>\n' >"$t/tools/printer-sim/linux/fd.h"
}

row() { # tree folder new-row: replaces the folder's row of the table
    sed -i "s#^| \`$2\` |.*#$3#" "$1/docs/ARCHITECTURE.md"
}

# Three lines a case: its name, how to break the tree, what the failure says.
cases=(
    'a folder its row does not name'
    'echo "#include \"cli/options.h\"" >>src/window/model.h'
    'src/window/model.h:3 includes "cli/options.h", but the row of src/window in docs/ARCHITECTURE.md may include connection'
    'the core reaching the catalog'
    'echo "#include \"connection/catalog.h\"" >>src/port/device.h'
    'src/port/device.h:2 includes "connection/catalog.h": nothing below src/connection'
    'a front end on a device back end'
    'echo "#include \"port/linux/kind.h\"" >>src/cli/main.cpp'
    'src/cli/main.cpp:4 includes "port/linux/kind.h": the back end src/port/linux is its folder'"'"'s own'
    'a system header outside a back end'
    'echo "#include <fcntl.h>" >>src/port/device.h'
    'src/port/device.h:2 includes the system header <fcntl.h>, which only src/port/<os>'
    'a widget in a core back end'
    'echo "#include <QWidget>" >>src/text/linux/path.cpp'
    'src/text/linux/path.cpp:3 includes <QWidget> (Qt), but the row of src/text'
    'a Win32 window header in a core back end'
    'echo "#include <commctrl.h>" >>src/port/linux/kind.cpp'
    'src/port/linux/kind.cpp:3 includes <commctrl.h> (the Windows API)'
    'a library its row does not name'
    'echo "#include <nlohmann/json.hpp>" >>src/cli/main.cpp'
    'src/cli/main.cpp:4 includes <nlohmann/json.hpp> (nlohmann-json), but the row of src/cli in docs/ARCHITECTURE.md may include port, connection, CLI11'
    'the test printer on the port'
    'echo "#include \"port/device.h\"" >>tools/printer-sim/main.cpp'
    'tools/printer-sim/main.cpp:4 includes "port/device.h", but the row of tools/printer-sim'
    'the test printer row widened'
    'row . tools/printer-sim "| \`tools/printer-sim\` | p | \`checksum\`, \`text\`, \`port\` |"'
    'the test printer uses only checksum and text'
    'a folder without a row'
    'mkdir src/net && echo "#include \"port/device.h\"" >src/net/socket.cpp'
    'src/net has no row in the folder table'
    'a row without a folder'
    'row . src/cli "| \`src/cli\` | t | \`port\`, \`connection\`, CLI11 |\n| \`src/gone\` | g | — |"'
    'a row for src/gone, which does not exist'
    'a row naming a later row'
    'row . src/text "| \`src/text\` | p | \`port\` |"'
    'the row of src/text may include port, whose row is not before its own'
    'a name the test does not know'
    'row . src/port "| \`src/port\` | d | \`text\`, boost |"'
    'may include "boost", which is neither a folder of the table nor a library'
    'a stale entry'
    'row . src/window "| \`src/window\` | m | \`port\`, \`connection\` |"'
    'the row of src/window may include port, but none of its files includes it'
    'a stale library'
    'row . src/cli "| \`src/cli\` | t | \`port\`, \`connection\`, CLI11, toml++ |"'
    'the row of src/cli may include toml++, but none of its files includes it'
    'a toolkit named in the core'
    'row . src/port "| \`src/port\` | d | \`text\`, Qt |"'
    'the row of src/port may include Qt: the core and the window model name no widget'
)

failures=0
make_tree "$work/base"
if ! out=$(bash "$checker" "$work/base" 2>&1); then
    echo "FAIL: the tree as its table has it: $out"
    failures=$((failures + 1))
fi

# A new folder needs no more than its row.
cp -r "$work/base" "$work/new-folder"
(
    cd "$work/new-folder" &&
        mkdir -p src/net/linux &&
        printf '#include "port/device.h"\n' >src/net/socket.cpp &&
        printf '#include <sys/socket.h>\n' >src/net/linux/socket.cpp &&
        row . src/port "| \`src/port\` | d | \`text\` |\n| \`src/net\` | sockets | \`port\` |"
)
if ! out=$(bash "$checker" "$work/new-folder" 2>&1); then
    echo "FAIL: a new folder with its row: $out"
    failures=$((failures + 1))
fi

for ((i = 0; i < ${#cases[@]}; i += 3)); do
    name=${cases[i]} breach=${cases[i + 1]} expected=${cases[i + 2]}
    tree="$work/case"
    rm -rf "$tree"
    cp -r "$work/base" "$tree"
    (cd "$tree" && eval "$breach") || {
        echo "FAIL: $name: could not break the tree ($breach)"
        failures=$((failures + 1))
        continue
    }
    if out=$(bash "$checker" "$tree" 2>&1); then
        echo "FAIL: $name: passed"
        failures=$((failures + 1))
    elif [[ $out != *"$expected"* ]]; then
        echo "FAIL: $name: said"
        echo "$out"
        echo "  and not: $expected"
        failures=$((failures + 1))
    fi
done
[ $failures = 0 ] || exit 1
echo "$((${#cases[@]} / 3)) breaches caught"
