# bash completion for roamwise                                 -*- shell-script -*-

# The display names of the running copy, for calibrate; nothing when none runs.
_roamwise_displays()
{
    local line
    roamwise displays 2>/dev/null | while IFS= read -r line; do
        printf '%s\n' "${line%%  *}"
    done
}

_roamwise()
{
    local cur prev words cword
    _init_completion || return

    local commands="title today chart achievements menu quit displays calibrate export import sync"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --pointer | --pointer-device) ((i++)) ;;
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done

    case $prev in
        --pointer)
            COMPREPLY=($(compgen -W "auto x11 x11-xi2 libinput" -- "$cur"))
            return
            ;;
        --pointer-device)
            COMPREPLY=($(compgen -G "/dev/input/event*" -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "csv json" -- "$cur"))
            return
            ;;
        --from | --to | --width-mm | --diagonal-in)
            return
            ;;
    esac

    case $command in
        "")
            COMPREPLY=($(compgen -W "$commands --pointer --pointer-device --help --version" \
                -- "$cur"))
            ;;
        title) COMPREPLY=($(compgen -W "--all --json --follow" -- "$cur")) ;;
        today) COMPREPLY=($(compgen -W "--all --json" -- "$cur")) ;;
        displays) COMPREPLY=($(compgen -W "--json" -- "$cur")) ;;
        export) COMPREPLY=($(compgen -W "--format --from --to --hours --all" -- "$cur")) ;;
        sync)
            # One folder, or --off.
            if [[ ${words[cword - 1]} == sync ]]; then
                if [[ $cur == -* ]]; then
                    COMPREPLY=($(compgen -W "--off" -- "$cur"))
                else
                    _filedir -d
                fi
            fi
            ;;
        import)
            # One file.
            if [[ ${words[cword - 1]} == import ]]; then
                _filedir
            fi
            ;;
        calibrate)
            if [[ ${words[cword - 1]} == calibrate ]]; then
                local IFS=$'\n'
                COMPREPLY=($(compgen -W "$(_roamwise_displays)" -- "$cur"))
            else
                COMPREPLY=($(compgen -W "--width-mm --diagonal-in --reset" -- "$cur"))
            fi
            ;;
    esac
} &&
    complete -F _roamwise roamwise
