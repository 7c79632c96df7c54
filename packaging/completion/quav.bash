# bash completion for quav                                 -*- shell-script -*-
# Subcommands and options are asked of quav itself, so that they never fall
# behind the program; --port offers the connection names and the device
# nodes present now, `font` the names `quav fonts` lists.

_quav_help_words()
{
    # Option and subcommand names from the first column of `quav [SUBCOMMAND] --help`.
    "$@" --help 2>/dev/null | sed -n 's/^  \(-[a-zA-Z0-9-]*,\)\{0,1\}\([a-z-][a-z0-9-]*\).*/\2/p'
}

_quav_port_values()
{
    local node
    printf '%s\n' USB LPT1 COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8
    for node in /dev/ttyS[0-9]* /dev/ttyUSB[0-9]* /dev/ttyACM[0-9]* /dev/usb/lp[0-9]* /dev/lp[0-9]*; do
        [[ -e $node ]] && printf '%s\n' "$node"
    done
}

_quav_font_names()
{
    # Name, two or more blanks, file, size: the name is what comes before the
    # first wide gap.
    "$1" fonts 2>/dev/null | sed -E 's/ {2,}[^ ].*$//'
}

_quav()
{
    local cur prev words cword
    _init_completion -s -n : || return

    local quav=${words[0]} i subcommand=""
    local -a subcommands options
    mapfile -t subcommands < <(_quav_help_words "$quav" | grep -v '^-')
    mapfile -t options < <(_quav_help_words "$quav" | grep '^-')

    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            -p | --port | --trace | --config | --cts-timeout) ((i++)) ;;
            -*) ;;
            *)
                subcommand=${words[i]}
                break
                ;;
        esac
    done

    case $prev in
        -p | --port)
            if [[ $cur == file:* ]]; then
                local path
                mapfile -t COMPREPLY < <(compgen -f -- "${cur#file:}")
                for i in "${!COMPREPLY[@]}"; do
                    path=${COMPREPLY[i]}
                    [[ -d $path ]] && path+=/
                    COMPREPLY[i]=file:$path
                done
                compopt -o nospace
            else
                mapfile -t COMPREPLY < <(compgen -W "$(_quav_port_values) file:" -- "$cur")
                [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == file: ]] && compopt -o nospace
            fi
            __ltrim_colon_completions "$cur"
            return
            ;;
        --trace | --config)
            _filedir
            return
            ;;
        --cts-timeout)
            return
            ;;
        -l | --letter)
            [[ $subcommand == font ]] && mapfile -t COMPREPLY < <(compgen -W "{A..Z}" -- "$cur")
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        [[ -n $subcommand ]] && mapfile -t -O ${#options[@]} options < <(_quav_help_words "$quav" "$subcommand" | grep '^-')
        mapfile -t COMPREPLY < <(compgen -W "${options[*]}" -- "$cur")
        return
    fi

    case $subcommand in
        "")
            mapfile -t COMPREPLY < <(compgen -W "${subcommands[*]}" -- "$cur")
            ;;
        firmware | dl-firmware | binary)
            _filedir
            ;;
        job)
            # `quav job check|run JOB`
            if ((cword == i + 1)); then
                mapfile -t COMPREPLY < <(compgen -W "check run" -- "$cur")
            else
                _filedir
            fi
            ;;
        font)
            # Names hold blanks and brackets: each is offered quoted.
            local typed=${cur#[\"\']} name
            typed=${typed//\\/}
            local -a names
            mapfile -t names < <(_quav_font_names "$quav")
            COMPREPLY=()
            for name in "${names[@]}"; do
                [[ $name == "$typed"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
            done
            ;;
    esac
} &&
    complete -F _quav quav
