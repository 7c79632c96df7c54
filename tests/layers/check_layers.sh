#!/bin/sh
# Every folder includes only itself and the folders listed before it in the
# layer table of docs/ARCHITECTURE.md (the order below), and no front end
# includes another's folder. Usage: check_layers.sh SOURCE_DIR
set -u
root=${1:?source folder}
cd "$root" || exit 2

# Bottom up, as the table lists them.
core="checksum commands process text registry port settings download fonts connection job window"
status=0

# The folders a folder may include: itself and those before it; a front end
# everything of the core, a window front end the window model too.
allowed_for() {
    case $1 in
    checksum | commands) echo "$1" ;;
    app-qt | app-win32) echo "$core quav $1" | sed 's/ job / /' ;;
    cli) echo "$core quav cli" | sed 's/ window / /' ;;
    window) echo "$core quav" | sed 's/ job / /' ;;
    *)
        list=""
        for folder in $core; do
            list="$list $folder"
            [ "$folder" = "$1" ] && break
        done
        echo "$list quav" ;;
    esac
}

check() {
    folder=$1
    shift
    allowed=$(allowed_for "$folder")
    for file in $(find "$@" -name '*.cpp' -o -name '*.h' | sort); do
        grep -o '#include "[a-z0-9_-]*/' "$file" | sed 's/#include "//; s#/$##' | sort -u |
            while read -r used; do
                case " $allowed " in
                *" $used "*) ;;
                *)
                    echo "$file includes $used/, which $folder may not"
                    echo bad >>"$tmp"
                    ;;
                esac
            done
    done
}

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
for folder in $core app-qt app-win32 cli; do
    [ -d "src/$folder" ] && check "$folder" "src/$folder"
done
# The test printer judges the sender on its own: the CRC and text only.
for file in $(find tools/printer-sim -name '*.cpp' -o -name '*.h'); do
    grep -o '#include "[a-z0-9_-]*/' "$file" | sed 's/#include "//; s#/$##' | sort -u | while read -r used; do
        case $used in checksum | text | quav) ;; *) echo "$file includes $used/" && echo bad >>"$tmp" ;; esac
    done
done
[ -s "$tmp" ] && status=1
exit $status
