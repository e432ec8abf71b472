# bash completion for zofrin-cli: its commands, each command's options, list
# files (*.lse) where a list is expected and any file where text is read.

# Completes the current word with list files and folders.
_zofrin_cli_lists() {
  local cur=$1
  if declare -F _filedir >/dev/null; then
    _filedir '[lL][sS][eE]'
    return
  fi
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -d -- "$cur") $(compgen -f -X '!*.[lL][sS][eE]' -- "$cur"))
}

# Completes the current word with any file or folder.
_zofrin_cli_files() {
  local cur=$1
  if declare -F _filedir >/dev/null; then
    _filedir
    return
  fi
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -f -- "$cur"))
}

_zofrin_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local commands="validate extract list union difference intersection split add remove export help"
  COMPREPLY=()

  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi

  local command=${COMP_WORDS[1]} options="" lists=0
  case $command in
    validate) options="--invalid --modern" ;;
    extract) options="--unique --sorted --plain --into --modern" ;;
    list) options="--sorted --count"; lists=1 ;;
    union | difference | intersection) options="-o"; lists=2 ;;
    split) options="-o"; lists=1 ;;
    add) options="--force --modern"; lists=1 ;;
    remove) lists=1 ;;
    export) options="--commas --group-size --group"; lists=1 ;;
    help)
      ((COMP_CWORD == 2)) && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
      return
      ;;
    *) return ;;
  esac

  # Walk the words before the current one: option values are lists (-o,
  # --into) or numbers, the rest are operands until "--" ends the options.
  local i word pending="" operands=0 ended=0
  for ((i = 2; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [ -n "$pending" ]; then
      set -- $pending
      shift
      pending=$*
      continue
    fi
    if ((!ended)); then
      case $word in
        --) ended=1; continue ;;
        --into) pending="list"; continue ;;
        -o) [ "$command" = split ] && pending="list list" || pending="list"; continue ;;
        --group-size | --group) pending="number"; continue ;;
        -*) [ "$word" != - ] && continue ;;
      esac
    fi
    ((operands++))
  done

  case ${pending%% *} in
    list) _zofrin_cli_lists "$cur"; return ;;
    number) return ;;
  esac
  if ((!ended)) && [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    return
  fi
  if ((operands < lists)); then
    _zofrin_cli_lists "$cur"
  elif [ "$command" = extract ]; then
    _zofrin_cli_files "$cur"
  fi
}

complete -F _zofrin_cli zofrin-cli
