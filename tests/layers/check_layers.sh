#!/bin/bash
# Holds the tree to the folder table of docs/ARCHITECTURE.md: the page is the
# rule, this script only reads it. Each row names its folders and, in its last
# column, the folders (of rows before its own) and libraries they include. A
# new folder needs a row before it may hold code.
# Usage: check_layers.sh SOURCE_DIR
set -u
root=${1:?usage: check_layers.sh SOURCE_DIR}
cd "$root" || exit 2
page=docs/ARCHITECTURE.md

# The libraries a row may name, by the headers that belong to them. The
# standard library (a bare lower-case name such as <vector>) is open to all.
declare -A library_headers=(
    ["toml++"]='^toml\+\+/'
    [Qt]='^Q[A-Za-z0-9]*$|^Qt[A-Za-z0-9]*/'
    [CLI11]='^CLI/'
    [nlohmann-json]='^nlohmann/'
    [libcrypto]='^openssl/'
    [avahi-client]='^avahi-(client|common)/'
    ["the Windows API"]='^(windows|commctrl|commdlg|windowsx|shellapi|shlobj|shobjidl|uxtheme|dwmapi|richedit)\.h$'
)
# The Windows headers that draw windows. Any other Windows header is a system
# header, which an <os> back end includes without its row naming it.
windows_gui='^(commctrl|commdlg|windowsx|shlobj|shobjidl|uxtheme|dwmapi|richedit)\.h$'
# The <os> back ends that other folders may include: the UTF-16 and error
# texts, and the system registry's reader, that the Windows back ends and the
# Win32 window share. Every other back end is its folder's own.
shared_back_ends=" text registry "
shared_named=$(printf '%s/<os>, ' $shared_back_ends | sed 's/, $//')

errors=0
fail() {
    echo "$*"
    errors=$((errors + 1))
}

trim() { # into the variable trimmed, without a subshell
    trimmed=$1
    trimmed=${trimmed#"${trimmed%%[![:space:]]*}"}
    trimmed=${trimmed%"${trimmed##*[![:space:]]}"}
}

[ -f "$page" ] || {
    echo "$page is missing: it holds the folder table this test reads"
    exit 1
}

# First every row's folders, so that an entry naming a later row is told
# apart from a name the table lacks.
declare -A folder_of row_of
declare -a row_names row_label row_column
rows=0
in_table=0
while IFS= read -r line; do
    if [ $in_table = 0 ]; then
        [[ $line =~ ^\|\ *Folder\ *\|\ *What\ it\ is\ *\|\ *May\ include\ *\|$ ]] && in_table=1
        continue
    fi
    [[ $line == \|* ]] || break
    [[ $line =~ ^[-\ \|]*$ ]] && continue
    body=${line#|}
    body=${body%|}
    rows=$((rows + 1))
    trim "${body##*|}"
    row_column[rows]=$trimmed
    names=" "
    label=""
    while read -r folder; do
        folder=${folder%/}
        [ -n "$folder" ] || continue
        name=${folder##*/}
        label="${label:+$label, }$folder"
        if [ -n "${folder_of[$name]:-}" ]; then
            fail "$page: $folder has two rows in the folder table"
            continue
        fi
        folder_of[$name]=$folder
        row_of[$name]=$rows
        names="$names$name "
    done < <(grep -o '`[^`]*`' <<<"${body%%|*}" | tr -d '`')
    row_names[rows]=$names
    row_label[rows]=$label
    [ -n "$label" ] || fail "$page: row $rows of the folder table names no folder in backquotes: $line"
done <"$page"

if [ $rows = 0 ]; then
    echo "$page: no folder table (| Folder | What it is | May include |) to read"
    exit 1
fi

# Then what each row may include: name -> " folder folder " and
# name -> library names, one a line (a library name may hold spaces).
declare -A may_folders may_libraries used_folders used_libraries
for ((row = 1; row <= rows; row++)); do
    folders=" "
    libraries=""
    column=${row_column[row]}
    if [ "$column" != "—" ] && [ -n "$column" ]; then
        IFS=, read -ra entries <<<"$column"
        for entry in "${entries[@]}"; do
            trim "${entry//\`/}"
            entry=$trimmed
            if [ -n "${row_of[$entry]:-}" ]; then
                if [ "${row_of[$entry]}" -ge $row ]; then
                    fail "$page: the row of ${row_label[row]} may include $entry, whose row is not before its own (a folder includes only folders below it)"
                fi
                folders="$folders$entry "
            elif [ -n "${library_headers[$entry]:-}" ]; then
                libraries+="$entry"$'\n'
            else
                fail "$page: the row of ${row_label[row]} may include \"$entry\", which is neither a folder of the table nor a library this test knows ($(printf '%s, ' "${!library_headers[@]}" | sed 's/, $//'))"
            fi
        done
    fi
    for name in ${row_names[row]}; do
        may_folders[$name]=$folders
        may_libraries[$name]=$libraries
    done
done

# Every folder of src and tools has a row, and every row a folder.
for dir in src/*/ tools/*/; do
    [ -d "$dir" ] || continue
    dir=${dir%/}
    name=${dir##*/}
    if [ "${folder_of[$name]:-}" != "$dir" ]; then
        fail "$dir has no row in the folder table of $page: add one saying what it is and what it may include"
    fi
done
for name in "${!folder_of[@]}"; do
    [ -d "${folder_of[$name]}" ] || fail "$page: the folder table has a row for ${folder_of[$name]}, which does not exist"
done

has_library() { # name library
    [[ $'\n'${may_libraries[$1]} == *$'\n'"$2"$'\n'* ]]
}

rule_of() { # the rule a folder's row states, for the messages
    local list
    list=$(printf '%s\n' ${may_folders[$1]} && printf '%s' "${may_libraries[$1]}")
    list=$(paste -sd, <<<"$list" | sed 's/^,//; s/,$//; s/,/, /g')
    echo "the row of ${folder_of[$1]} in $page may include ${list:-none of our folders nor a library}"
}

# The rules the page states beside the table, held however a row is edited.
if [ -n "${folder_of[printer-sim]:-}" ]; then
    sim_folders=$(printf '%s\n' ${may_folders[printer-sim]} | sort | paste -sd' ')
    if [ "$sim_folders" != "checksum text" ]; then
        fail "$page: the row of tools/printer-sim may include ${sim_folders:-none} of our folders: the test printer uses only checksum and text, so that it judges the sender on its own"
    fi
fi
connection_row=${row_of[connection]:-0}
window_row=${row_of[window]:-0}
for ((row = 1; row <= window_row; row++)); do
    for name in ${row_names[row]}; do
        for toolkit in Qt "the Windows API"; do
            has_library "$name" "$toolkit" &&
                fail "$page: the row of ${folder_of[$name]} may include $toolkit: the core and the window model name no widget"
        done
    done
done

include_pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'

scan() { # name folder
    local name=$1 dir=$2 hit file number target first rest library candidate in_os
    while IFS= read -r hit; do
        file=${hit%%:*}
        hit=${hit#*:}
        number=${hit%%:*}
        [[ ${hit#*:} =~ $include_pattern ]] || continue
        target=${BASH_REMATCH[2]}
        in_os=0
        [[ ${file#"$dir"/} == */* ]] && in_os=1
        if [ "${BASH_REMATCH[1]}" = '"' ]; then
            [[ $target == */* ]] || continue # beside the includer
            first=${target%%/*}
            rest=${target#*/}
            [ "$first" = quav ] && continue # the version header, made by CMake and open to all
            [ "$first" = "$name" ] && continue
            [ -d "${file%/*}/$first" ] && continue # a subfolder beside the includer
            if [ -z "${row_of[$first]:-}" ]; then
                fail "$file:$number includes \"$target\": $first is no folder of the table in $page"
                continue
            fi
            used_folders[$name]+=" $first "
            if [ "${row_of[$name]}" -lt "$connection_row" ] && [ "$first" = connection ]; then
                fail "$file:$number includes \"$target\": nothing below src/connection decides what a connection is"
            elif [[ ${may_folders[$name]} != *" $first "* ]]; then
                fail "$file:$number includes \"$target\", but $(rule_of "$name")"
            fi
            if [[ $rest == */* ]] && [ -d "${folder_of[$first]}/${rest%%/*}" ] &&
                [[ $shared_back_ends != *" $first "* ]]; then
                fail "$file:$number includes \"$target\": the back end ${folder_of[$first]}/${rest%%/*} is its folder's own (of the <os> back ends only $shared_named are shared)"
            fi
            continue
        fi
        library=""
        for candidate in "${!library_headers[@]}"; do
            if [[ $target =~ ${library_headers[$candidate]} ]]; then
                library=$candidate
                break
            fi
        done
        if [ "$library" = "the Windows API" ] && [ $in_os = 1 ] && ! [[ $target =~ $windows_gui ]]; then
            continue # a system header of a Windows back end
        fi
        if [ -n "$library" ]; then
            used_libraries[$name]+="$library"$'\n'
            has_library "$name" "$library" ||
                fail "$file:$number includes <$target> ($library), but $(rule_of "$name")"
        elif ! [[ $target =~ ^[a-z0-9_]+$ ]] && [ $in_os = 0 ]; then
            fail "$file:$number includes the system header <$target>, which only $dir/<os> (the folder's back ends) may include"
        fi
    done < <(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' -o -name '*.c' \) -print0 |
        sort -z | xargs -0 -r grep -HnE "$include_pattern")
}

for ((row = 1; row <= rows; row++)); do
    for name in ${row_names[row]}; do
        [ -d "${folder_of[$name]}" ] && scan "$name" "${folder_of[$name]}"
    done
done

# A row names what its folders use, so an entry none of them uses any more
# is a stale line of the map.
for ((row = 1; row <= rows; row++)); do
    used=" "
    used_libs=$'\n'
    name=""
    for name in ${row_names[row]}; do
        used+="${used_folders[$name]:-} "
        used_libs+="${used_libraries[$name]:-}"
    done
    [ -n "$name" ] || continue
    for entry in ${may_folders[$name]}; do
        [[ $used == *" $entry "* ]] ||
            fail "$page: the row of ${row_label[row]} may include $entry, but none of its files includes it: drop it from the row"
    done
    while IFS= read -r library; do
        [ -n "$library" ] || continue
        [[ $used_libs == *$'\n'"$library"$'\n'* ]] ||
            fail "$page: the row of ${row_label[row]} may include $library, but none of its files includes it: drop it from the row"
    done <<<"${may_libraries[$name]}"
done

if [ $errors -gt 0 ]; then
    echo "$errors include(s) or row(s) break the folder table of $page"
    exit 1
fi
