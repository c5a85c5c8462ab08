#!/usr/bin/env bash
# Include dependencies between platform/'s folders, and the ones that point up the
# layers (a folder including a higher one); then what platform/machine.h pulls in.
#   scripts/include_layers.sh [-v]   (-v lists every folder pair)
set -euo pipefail
cd "$(dirname "$0")/.."

# Layers, lowest first; the folders of one layer may include each other.
layer() {
  case $1 in
    platform/memory | platform/code | platform/time) echo 1 ;;
    platform/profile | platform/ownership) echo 2 ;;
    platform/cpu | platform/devices) echo 3 ;;
    platform/bios | platform/dos | platform/xms | platform/extender) echo 4 ;;
    platform/runtime | platform/screen) echo 5 ;;
    platform) echo 6 ;;  # the machine and its board
    *) echo "unlayered folder $1" >&2; exit 1 ;;
  esac
}
folder() { # the platform folder of a path: platform/X, or platform for its own files
  local dir=${1%/*}
  case $dir in platform/*) echo "platform/$(cut -d/ -f2 <<<"$dir")" ;; *) echo "$dir" ;; esac
}

pairs=$(grep -rEo '^#include "platform/[^"]+"' platform --include='*.h' --include='*.cpp' |
  while IFS=: read -r file include; do
    target=${include#'#include "'}
    from=$(folder "$file") to=$(folder "${target%\"}")
    if [[ $from != "$to" ]]; then echo "$from $to"; fi
  done | sort -u)
total=0 up=0
while read -r from to; do
  total=$((total + 1))
  mark=""
  if (($(layer "$from") < $(layer "$to"))); then up=$((up + 1)) mark=" (up)"; fi
  if [[ ${1:-} == -v || -n $mark ]]; then echo "$from -> $to$mark"; fi
done <<<"$pairs"
echo "folder pairs: $total, pointing up: $up"

direct=$(grep -c '^#include "' platform/machine.h)
closure() { # every project header a header reaches
  local seen=" " queue=("$1") h
  while ((${#queue[@]})); do
    h=${queue[0]} queue=("${queue[@]:1}")
    for inc in $(grep -Eo '^#include "[^"]+"' "$h" | cut -d'"' -f2); do
      if [[ -f $inc && $seen != *" $inc "* ]]; then seen+="$inc " queue+=("$inc"); fi
    done
  done
  wc -w <<<"$seen"
}
echo "platform/machine.h: $direct project headers included, $(closure platform/machine.h) reached"
