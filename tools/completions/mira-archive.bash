# bash completion of mira-archive: its commands, each command's options, files for the rest.

_mira_archive_files()
{
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen "$@" -- "$cur")
}

_mira_archive()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    if [[ $COMP_CWORD -eq 1 ]]; then
        mapfile -t COMPREPLY < <(compgen -W 'list test extract create -h --help --version' -- "$cur")
        return
    fi
    local options
    case ${COMP_WORDS[1]} in
        list) options='-v --verbose --json -h --help' ;;
        test) options='-h --help' ;;
        extract) options='-q --quiet -h --help' ;;
        create)
            options='-o --output -C --root --sfx --files-from --exclude --follow-links --skip-links
                     --no-solid --group -q --quiet --counts -1 -2 -3 -4 -5 -h --help'
            case $prev in
                -o|--output|--sfx|--files-from) _mira_archive_files -f; return ;;
                -C|--root) _mira_archive_files -d; return ;;
                --exclude) return ;;
            esac
            ;;
        *) return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    else
        _mira_archive_files -f
    fi
}
complete -F _mira_archive mira-archive
