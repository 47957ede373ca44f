# bash completion for dnv, the command-line tool over Dosanova's data files.
# Completes the commands, each command's options, the kinds of --as, file
# names where a FILE goes, folders for --data-dir and the record numbers of
# the stored items for take, delete and next-due (read with `dnv items
# --json` from the data folder the line names, quietly).

# The options every command takes.
_dnv_common_options="--data-dir --now --help --version"

# The options of one command.
_dnv_command_options() {
    case $1 in
        dump) echo "--as --json" ;;
        day|today|items|log|next-alarm) echo "--json" ;;
        export) echo "--csv" ;;
        report) echo "--from --to --emergency" ;;
        ical) echo "" ;;
        emergency) echo "--all --json" ;;
        next-due) echo "--at --json" ;;
        take) echo "--yes --alarm --no-alarm --json" ;;
        delete) echo "--yes --json" ;;
        beam) echo "--peer --to" ;;
        receive) echo "--once --replace-log --yes" ;;
    esac
}

# The record numbers of the stored items, one a line; nothing when the
# data folder cannot be read.
_dnv_records() {
    local program=$1 dir=$2
    local -a args=(items --json)
    [[ -n $dir ]] && args+=(--data-dir "$dir")
    "$program" "${args[@]}" 2>/dev/null </dev/null |
        sed -n 's/^{"record":\([0-9][0-9]*\),.*/\1/p'
}

_dnv() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="dump day today items log export report ical emergency next-due next-alarm take delete beam receive"
    local with_value=" --data-dir --now --at --as --to --from "

    # "--option=value": bash splits the line at '=' (COMP_WORDBREAKS).
    if [[ $cur == "=" ]]; then
        cur=
    fi
    if [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    # The command, the data folder and how many positional words come
    # before the one being completed.
    local command= dir= positional=0 i word
    for ((i = 1; i < COMP_CWORD; ++i)); do
        word=${COMP_WORDS[i]}
        if [[ $with_value == *" $word "* ]]; then
            local value_at=$((i + 1))
            [[ ${COMP_WORDS[value_at]} == "=" ]] && value_at=$((i + 2))
            if ((value_at < COMP_CWORD)) && [[ $word == --data-dir ]]; then
                dir=${COMP_WORDS[value_at]}
            fi
            i=$value_at
        elif [[ $word == -* ]]; then
            :
        elif [[ -z $command ]]; then
            command=$word
        else
            positional=$((positional + 1))
        fi
    done
    [[ $dir == "~"* ]] && dir=$HOME${dir:1}

    COMPREPLY=()
    case $prev in
        --data-dir)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return ;;
        --as)
            mapfile -t COMPREPLY < <(compgen -W "items log prefs picks emergency alarms access" -- "$cur")
            return ;;
        --now|--at|--from|--to)
            return ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_dnv_command_options "$command") $_dnv_common_options" -- "$cur")
        return
    fi
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        return
    fi
    if ((positional > 0)); then
        return
    fi
    case $command in
        dump|export|report|ical|beam)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            compopt -o filenames 2>/dev/null ;;
        take|delete|next-due)
            local program=${COMP_WORDS[0]}
            [[ $program == "~"* ]] && program=$HOME${program:1}
            mapfile -t COMPREPLY < <(compgen -W "$(_dnv_records "$program" "$dir")" -- "$cur") ;;
    esac
}

complete -F _dnv dnv
