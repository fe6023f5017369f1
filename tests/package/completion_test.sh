#!/usr/bin/env bash
# The completion scripts load in bash and zsh, complete commands, options
# and answers in bash, and name every command and option that the tool's
# help lists (so that a new command cannot be left out); the manual page
# has a section for every command.
# Given SHARE_DIR (an installed tree's share/), the scripts tried are the
# installed ones.
# Usage: completion_test.sh DIZEZ_TOOL SOURCE_DIR [SHARE_DIR]
set -euo pipefail
tool=$1
source_dir=$2
bash_script=$source_dir/completion/dizez.bash
zsh_dir=$source_dir/completion
if [ -n "${3:-}" ]; then
  bash_script=$3/bash-completion/completions/dizez
  zsh_dir=$3/zsh/vendor-completions
fi
zsh_script=$zsh_dir/_dizez
manual=$source_dir/docs/dizez.1.md
failed=0
fail() {
  echo "completion_test: $*" >&2
  failed=1
}

bash -n "$bash_script" || fail "bash cannot read $bash_script"
zsh -n "$zsh_script" || fail "zsh cannot read $zsh_script"
zsh -fc "fpath=($zsh_dir \$fpath); autoload -Uz compinit && compinit -u -D &&
  autoload +X _dizez" || fail "zsh cannot load _dizez"

# Bash completes as a user would see it.
complete_words() {
  PATH=$(dirname "$(command -v "$tool")"):$PATH bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _dizez
    printf "%s\n" "${COMPREPLY[@]}"' _ "$bash_script" "$@"
}
expect() {
  local want=$1
  shift
  local got
  got=$(complete_words "$@" | tr '\n' ' ')
  [ "$got" = "$want" ] || fail "completing '$*': got '$got', want '$want'"
}
expect "table " dizez ta
expect "compile check " dizez table c
expect "ok,retry " dizez run --answers ok,re
expect "--form --answers --design --quiet --face --help " dizez run --
expect "window " dizez about --face w
expect "ErrorBoxTitle= " dizez properties --set ErrorBoxT
expect "LogEnabled= LogFormat= " dizez properties --set Log
expect "--output " dizez table compile a.msg --o

# Every command and option of the tool's help is in both scripts and in
# the manual page.
commands=$("$tool" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || fail "no commands in dizez --help"
check_words() {
  local what=$1
  shift
  for word in "$@"; do
    grep -q -- "$word" "$bash_script" || fail "$what $word is not in the bash completion"
    grep -q -- "$word" "$zsh_script" || fail "$what $word is not in the zsh completion"
  done
}
for command in $commands; do
  check_words command "$command"
  grep -q "^## $command\$\|^## $command " "$manual" || fail "dizez.1 has no section for $command"
  subcommands=$("$tool" "$command" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
  for sub in $subcommands; do
    check_words "command $command" "$sub"
    grep -q "^## $command $sub\$" "$manual" || fail "dizez.1 has no section for $command $sub"
    options=$("$tool" "$command" "$sub" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
    check_words "option of $command $sub" $options
  done
  options=$("$tool" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
  check_words "option of $command" $options
done

if ((failed == 0)); then
  echo "completion_test: both scripts load and cover every command and option"
fi
exit $failed
