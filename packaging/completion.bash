# bash completion for the KyRN '96 intro's programs. The options come from each program's own
# --help, so they never fall behind it; the file types below are what each program reads.

_kyrn_programs() {
  local cur prev words cword
  _init_completion || return

  case $1 in
    tuneplay)
      case $prev in
        --offset | --size | --ticks | --seconds | --loops | --rate) return ;;
        --wav) _filedir wav; return ;;
        --vgm) _filedir '@(vgm|vgz)'; return ;;
        --video) _filedir '@(mkv|mp4|webm)'; return ;;
        --log-writes) _filedir; return ;;
        --view) COMPREPLY=($(compgen -W "status meters pattern all" -- "$cur")); return ;;
      esac
      ;;
    oplrender)
      case $prev in
        --rate) return ;;
      esac
      ;;
    kyrn-intro | kyrn-intro-record)
      if [[ $prev == --scale ]]; then
        # Every scale the help gives the range of ("N from 1 to 16", "(1 to 16)").
        local range
        range=$("$1" --help 2>&1 | sed -nE 's/^ +--scale N .*\b([0-9]+) to ([0-9]+)\b.*/\1 \2/p')
        [[ -n $range ]] && COMPREPLY=($(compgen -W "$(seq $range)" -- "$cur"))
        return
      fi
      ;;
  esac
  case $1 in
    kyrn-intro-capture | kyrn-intro-record)
      case $prev in
        --key-at | --break-at | --heap | --refreshes | --crf | --fps) return ;;
      esac
      ;;
  esac

  if [[ $cur == -* ]]; then
    # Every long option the help names, wherever on its line.
    COMPREPLY=($(compgen -W '$("$1" --help 2>&1 | grep -oE -- "--[a-z][a-z0-9-]*" | sort -u)' \
      -- "$cur"))
    return
  fi

  case $1 in
    tuneplay) _filedir rad ;;
    oplrender)
      # IN.vgm first, then OUT (a WAV, or raw samples with --raw).
      local i files=0
      for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} != -* && ${words[i - 1]} != --rate ]] && ((files++))
      done
      if ((files == 0)); then _filedir '@(vgm|vgz)'; else _filedir; fi
      ;;
    kyrn-intro-capture) _filedir -d ;;
    kyrn-intro-record) _filedir '@(mkv|mp4|webm)' ;;
  esac
} &&
  complete -F _kyrn_programs kyrn-intro kyrn-intro-capture kyrn-intro-record tuneplay oplrender
