#!/usr/bin/env bash
# Every subcommand and option that `vantor --help` gives is in the man page and in the
# bash completion, and the package's pages say what it writes.
# pages_test.sh VANTOR COMPLETION VANTOR_MAN RUNDOWN_MAN
set -euo pipefail
vantor=$1
completion=$2
man=$3
rundown_man=$4
missing=()
subcommands=$("$vantor" --help | awk '/^Subcommands:/ { on = 1; next } on && NF { print $1 }')
[ -n "$subcommands" ] || { echo "vantor --help lists no subcommands"; exit 1; }
for sub in $subcommands; do
  grep -q "^\*vantor\* \*$sub\*" "$man" || missing+=("man page: *vantor* *$sub*")
  grep -q "local commands=\".*\b$sub\b" "$completion" || missing+=("completion: subcommand $sub")
  for option in $("$vantor" "$sub" --help | grep -oE '^ +(-[a-z],)?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
    [ "$option" = --help ] && continue
    grep -qF -- "*$option*" "$man" || missing+=("man page: $sub $option")
    grep -qE -- "(\"| )$option( |\")" "$completion" || missing+=("completion: $sub $option")
  done
done
grep -q "RUNDOWN.CSV" "$rundown_man" || missing+=("rundown(1): RUNDOWN.CSV")
if ((${#missing[@]})); then
  printf 'missing: %s\n' "${missing[@]}"
  exit 1
fi
echo "the man page and the completion have every subcommand and option"
