# bash completion for dizez: commands, their options, the answers of
# --answers, the property names of --set, and files where a command takes
# one.
_dizez() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command=${COMP_WORDS[1]}
  COMPREPLY=()

  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "run properties about design table log --help --version" -- "$cur"))
    return
  fi

  case $prev in
    --form | --save)
      COMPREPLY=($(compgen -f -X '!*.frm' -- "$cur") $(compgen -d -- "$cur"))
      return
      ;;
    -o | --output)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --face)
      COMPREPLY=($(compgen -W "auto window terminal scripted none" -- "$cur"))
      return
      ;;
    --answers)
      local answered=${cur%"${cur##*,}"}
      COMPREPLY=($(compgen -P "$answered" -W "ok cancel abort retry ignore yes no" -- "${cur##*,}"))
      return
      ;;
    --set)
      # NAME= for each property that `dizez properties` lists.
      local names
      names=$("${COMP_WORDS[0]}" properties 2> /dev/null | awk 'NR > 1 { print $1 "=" }')
      compopt -o nospace 2> /dev/null
      COMPREPLY=($(compgen -W "$names" -- "$cur"))
      return
      ;;
    --number | --level-min | --level-max | --since | --until | --module | --procedure | \
      --user | --grep | --title | --top | --count | --host)
      return
      ;;
    --format)
      COMPREPLY=($(compgen -W "table csv json" -- "$cur"))
      return
      ;;
    --sqlite)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
  esac

  case $command in
    run)
      # Everything after the script is the script's own.
      local i
      for ((i = 2; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
          --form | --answers | --face) ((i++)) ;;
          -*) ;;
          *)
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        esac
      done
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--form --answers --design --quiet --face --help" -- "$cur"))
      else
        COMPREPLY=($(compgen -f -X '!*.lua' -- "$cur") $(compgen -d -- "$cur") $(compgen -W "-" -- "$cur"))
      fi
      ;;
    properties)
      COMPREPLY=($(compgen -W "--form --set --save --help" -- "$cur"))
      ;;
    about)
      COMPREPLY=($(compgen -W "--face --help" -- "$cur"))
      ;;
    design)
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--face --help" -- "$cur"))
      else
        COMPREPLY=($(compgen -f -X '!*.frm' -- "$cur") $(compgen -d -- "$cur"))
      fi
      ;;
    table)
      if ((COMP_CWORD == 2)); then
        COMPREPLY=($(compgen -W "compile dump check --help" -- "$cur"))
        return
      fi
      case ${COMP_WORDS[2]} in
        compile)
          if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "-o --output --help" -- "$cur"))
          else
            COMPREPLY=($(compgen -f -X '!*.msg' -- "$cur") $(compgen -d -- "$cur"))
          fi
          ;;
        dump | check)
          if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help" -- "$cur"))
          else
            COMPREPLY=($(compgen -f -X '!*.tbl' -- "$cur") $(compgen -d -- "$cur"))
          fi
          ;;
      esac
      ;;
    log)
      if ((COMP_CWORD == 2)); then
        COMPREPLY=($(compgen -W "show follow report collect --help" -- "$cur"))
        return
      fi
      local filters="--number --level-min --level-max --since --until --module --procedure --user --grep"
      local options
      case ${COMP_WORDS[2]} in
        show) options="$filters --format --sqlite --replace --host --host-from-file --host-from-dir --no-pager --help" ;;
        follow) options="$filters --format --sqlite --from-start --count --state --to --host --queue --help" ;;
        report) options="$filters -o --output --title --top --host --host-from-file --host-from-dir --help" ;;
        collect) options="--sync --help" ;;
      esac
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
      else
        COMPREPLY=($(compgen -f -- "$cur"))
      fi
      ;;
  esac
}
complete -o filenames -F _dizez dizez
