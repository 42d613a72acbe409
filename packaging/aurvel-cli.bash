# bash completion for aurvel-cli                                  -*- shell-script -*-
# Commands, options and their choices come from the program's own help, so they follow it.

declare -gA _aurvel_cli_texts

# _aurvel_cli_text PROGRAM [COMMAND]: the program's help, or the command's own help when it has
# one, asked once per shell.
_aurvel_cli_text()
{
    local key="$1 ${2-}" text=""
    if [[ -z ${_aurvel_cli_texts[$key]+set} ]]; then
        [[ -n ${2-} ]] && text="$("$1" "$2" --help 2>/dev/null)"
        [[ -n $text ]] || text="$("$1" --help 2>/dev/null)"
        _aurvel_cli_texts[$key]=$text
    fi
    printf '%s\n' "${_aurvel_cli_texts[$key]}"
}

# _aurvel_cli_words MODE [COMMAND] < HELP: "commands" lists the commands, each once though the
# help may list one for every way of calling it; "options" the options that COMMAND takes: those
# of all its entries in the program's help, and those of every other block that an entry names
# by heading (as in "[SETTINGS]") or that speaks of one of its options.
_aurvel_cli_words()
{
    awk -v mode="$1" -v command="${2-}" '
        function options(text, found,   rest) {
            rest = text
            while (match(rest, /--[a-z][a-z0-9-]*/)) {
                found[substr(rest, RSTART, RLENGTH)] = 1
                rest = substr(rest, RSTART + RLENGTH)
            }
        }
        /^[^ ].*:/ { block++; heading[block] = $1; sub(/[:,].*/, "", heading[block]); incommands = ($1 == "Commands:") }
        {
            # Of a two-column line only the term counts: its description may name other options.
            line = $0
            sub(/^ +/, "", line)
            sub(/  .*/, "", line)
            text[block] = text[block] " " line " "
        }
        incommands && /^  [^ ]/ { current = $1; if (mode == "commands" && !listed[$1]++) print $1 }
        incommands && current == command { entry = entry " " $0 " " }
        END {
            if (mode != "options") exit
            if (entry == "") {
                # A command'"'"'s own help is all about it.
                for (b = 0; b <= block; b++) options(text[b], wanted)
                for (word in wanted) print word
                exit
            }
            options(entry, own)
            for (word in own) wanted[word] = 1
            for (b = 1; b <= block; b++) {
                if (heading[b] == "Commands") continue
                related = index(entry, heading[b]) > 0
                for (word in own)
                    if (match(text[b], word "[^a-z0-9-]")) related = 1
                if (related) options(text[b], wanted)
            }
            for (word in wanted) print word
        }'
}

# _aurvel_cli_argument HELP OPTION: what the help writes after OPTION ("FILE", "16|24|32f", ...).
_aurvel_cli_argument()
{
    local rest=${1#*"$2 "}
    [[ $rest != "$1" ]] && printf '%s\n' "${rest%%[] ]*}"
}

# _aurvel_cli_preset_names PROGRAM builtin|user: the preset names that `presets --json` lists.
_aurvel_cli_preset_names()
{
    "$1" presets --json 2> /dev/null | awk -v want="$2" '
        { sub(/\r$/, "") }
        /"name":/ {
            name = $0
            sub(/^[^:]*: *"/, "", name)
            sub(/",? *$/, "", name)
            gsub(/\\"/, "\"", name)
            gsub(/\\\\/, "\\", name)
        }
        /"builtIn":/ { if (($0 ~ /true/) == (want == "builtin")) print name }'
}

# _aurvel_cli_parameter_ids < HELP: the ids that the help's "Parameters for --set" block names.
_aurvel_cli_parameter_ids()
{
    awk '
        /^Parameters for --set/ { on = 1; next }
        on && /^[^ ]/ { on = 0 }
        on { text = text " " $0 }
        END {
            gsub(/\([^)]*\)/, "", text)
            n = split(text, items, ",")
            for (i = 1; i <= n; i++) {
                m = split(items[i], word, " ")
                for (j = 1; j <= m && word[j] ~ /^[a-z]+$/; j++) print word[j]
            }
        }'
}

# _aurvel_cli_offer TYPED WORD...: the words that begin with TYPED, quoted as the shell reads them.
_aurvel_cli_offer()
{
    local typed=$1 word
    shift
    COMPREPLY=()
    for word in "$@"; do
        [[ $word == "$typed"* ]] && COMPREPLY+=("$(printf '%q' "$word")")
    done
}

_aurvel_cli()
{
    local cur prev words cword
    _init_completion || return

    local program=${words[0]}
    if ((cword == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$(_aurvel_cli_text "$program" | _aurvel_cli_words commands) --help --version" -- "$cur")
        return
    fi

    local command=${words[1]} help names
    help="$(_aurvel_cli_text "$program" "$command")"
    case $prev in
        --preset | --user-preset)
            [[ $prev == --preset ]] && mapfile -t names < <(_aurvel_cli_preset_names "$program" builtin)
            [[ $prev == --user-preset ]] && mapfile -t names < <(_aurvel_cli_preset_names "$program" user)
            _aurvel_cli_offer "$(dequote "$cur")" "${names[@]}"
            return
            ;;
        --set)
            if [[ $cur != *=* ]]; then
                mapfile -t names < <(_aurvel_cli_text "$program" | _aurvel_cli_parameter_ids)
                mapfile -t COMPREPLY < <(compgen -S = -W "${names[*]}" -- "$cur")
                compopt -o nospace 2> /dev/null
            fi
            return
            ;;
    esac
    if [[ $prev == --* ]]; then
        local argument choices=() choice
        argument="$(_aurvel_cli_argument "$help" "$prev")"
        case $argument in
            "") ;;
            *FILE* | IN | OUT) _filedir; return ;;
            *,*)
                # A list of words joined by commas (--lock eq,punch): the word after the last comma.
                local done_part="" choice
                [[ $cur == *,* ]] && done_part=${cur%,*},
                for choice in ${argument//,/ }; do
                    [[ ,$done_part == *,$choice,* ]] || choices+=("$done_part$choice")
                done
                mapfile -t COMPREPLY < <(compgen -W "${choices[*]}" -- "$cur")
                compopt -o nospace 2> /dev/null
                return
                ;;
            *"|"*)
                # A placeholder among literal choices (SECONDS|auto) is not offered.
                for choice in ${argument//|/ }; do
                    [[ $choice =~ ^[A-Z]+$ && $argument =~ [a-z] ]] || choices+=("$choice")
                done
                mapfile -t COMPREPLY < <(compgen -W "${choices[*]}" -- "$cur")
                return
                ;;
            *) return ;;
        esac
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(printf '%s\n' "$help" | _aurvel_cli_words options "$command")" -- "$cur")
        return
    fi
    _filedir
} &&
    complete -F _aurvel_cli aurvel-cli

# ex: filetype=sh
