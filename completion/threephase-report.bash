# bash completion for threephase-report                    -*- shell-script -*-

_threephase_report() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    --format)
      COMPREPLY=($(compgen -W 'text csv json' -- "$cur"))
      return ;;
    --image-format)
      COMPREPLY=($(compgen -W 'svg png pdf' -- "$cur"))
      return ;;
    --csv-style)
      COMPREPLY=($(compgen -W 'rfc4180 ru' -- "$cur"))
      return ;;
    --beta)
      COMPREPLY=($(compgen -W 'all' -- "$cur"))
      return ;;
    --plots | --out)
      _filedir -d
      return ;;
    --check)
      _filedir
      return ;;
    --report)
      _filedir html
      return ;;
    --input)
      _filedir json
      return ;;
    --batch)
      _filedir csv
      return ;;
    # Numbers and names: nothing sensible to offer.
    --emf | --line | --neutral | --z1 | --z2 | --dpi | --student | --group | --variant | --make-variants | --seed)
      return ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--emf --line --neutral --z1 --z2 --input --format
      --csv-style --plots --image-format --dpi --report --beta --working --batch
      --out --student --group --variant --check --template --make-variants --seed
      --help --version' -- "$cur"))
  fi
} &&
  complete -F _threephase_report threephase-report
