# bash completion for quav                                 -*- shell-script -*-
# Subcommands and options are asked of quav itself, so that they never fall
# behind the program; --port offers the names `quav ports --names` lists
# (which opens no device: opening a tty raises its control lines), tcp:,
# file: and the device nodes present now; `font` the names `quav fonts` lists.

_quav_help_words()
{
    # Option and subcommand names from the first column of `quav [SUBCOMMAND] --help`.
    "$@" --help 2>/dev/null | sed -n 's/^  \(-[a-zA-Z0-9-]*,\)\{0,1\}\([a-z-][a-z0-9-]*\).*/\2/p'
}

_quav_value_options()
{
    # The options --help shows with a value ("--trace FILE", "-p,--port TEXT"),
    # short and long names alike.
    "$@" --help 2>/dev/null | awk '$1 ~ /^-/ && $2 ~ /^[A-Z]/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'
}

_quav_device_nodes()
{
    local node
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

# COMPREPLY := the names (one a line on stdin) that begin with what is typed.
# Names hold blanks and brackets: inside an opened quote they are offered as
# they are, and readline closes the quote after a whole name; without one,
# each is offered with backslashes before its blanks and brackets.
_quav_offer_names()
{
    local cur=$1 quote="" typed name
    local -a names
    case $cur in
        \"* | \'*)
            quote=${cur:0:1}
            typed=${cur:1}
            ;;
        *)
            # What was typed, less the backslashes that quote its characters
            # (never evaluated: the line may hold anything).
            typed=$(sed 's/\\\(.\)/\1/g' <<<"$cur")
            ;;
    esac
    mapfile -t names
    COMPREPLY=()
    for name in "${names[@]}"; do
        [[ -n $name && $name == "$typed"* ]] || continue
        if [[ -n $quote ]]; then
            COMPREPLY+=("$name")
        else
            COMPREPLY+=("$(printf '%q' "$name")")
        fi
    done
}

_quav()
{
    local cur prev words cword
    _init_completion -s -n : || return

    local quav=${words[0]} i subcommand="" config=""
    local -a subcommands options value_options
    mapfile -t subcommands < <(_quav_help_words "$quav" | grep -v '^-')
    mapfile -t options < <(_quav_help_words "$quav" | grep '^-')
    mapfile -t value_options < <(_quav_value_options "$quav")

    # The subcommand is the first word that is neither an option nor the
    # value of one.
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --config) config=${words[i + 1]} ;;
            --config=*) config=${words[i]#--config=} ;;
        esac
        case ${words[i]} in
            -*=*) ;;
            -*)
                [[ " ${value_options[*]} " == *" ${words[i]} "* ]] && ((i++))
                ;;
            *)
                subcommand=${words[i]}
                break
                ;;
        esac
    done
    [[ -n $subcommand ]] && mapfile -t -O ${#value_options[@]} value_options < <(_quav_value_options "$quav" "$subcommand")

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
                # A settings file on the line names the [network] printers.
                _quav_offer_names "$cur" < <(
                    "$quav" ${config:+--config "$config"} ports --names 2>/dev/null
                    printf '%s\n' USB LPT1 COM1 COM2 COM3 COM4 COM5 COM6 COM7 COM8 tcp: file:
                    _quav_device_nodes
                )
                [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == @(tcp|file): ]] && compopt -o nospace
            fi
            __ltrim_colon_completions "$cur"
            return
            ;;
        --trace | --config)
            _filedir
            return
            ;;
        -l | --letter)
            [[ $subcommand == font ]] && mapfile -t COMPREPLY < <(compgen -W "{A..Z}" -- "$cur")
            return
            ;;
    esac
    # Any other option that takes a value (seconds, a vendor id): nothing to offer.
    [[ $prev == -* && " ${value_options[*]} " == *" $prev "* ]] && return

    if [[ $cur == -* ]]; then
        if [[ -n $subcommand ]]; then
            local -a asked=("$subcommand")
            # `quav job check`, `job run` and `job report` have options of their own (--probe, --html...).
            [[ $subcommand == job && ${words[i + 1]} == @(check|run|report) ]] && asked+=("${words[i + 1]}")
            mapfile -t -O ${#options[@]} options < <(_quav_help_words "$quav" "${asked[@]}" | grep '^-')
        fi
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
            # `quav job check|run JOB`, `quav job report REPORT`
            if ((cword == i + 1)); then
                mapfile -t COMPREPLY < <(compgen -W "check report run" -- "$cur")
            else
                _filedir
            fi
            ;;
        font)
            _quav_offer_names "$cur" < <(_quav_font_names "$quav")
            ;;
    esac
} &&
    complete -F _quav quav
