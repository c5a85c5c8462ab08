#!/usr/bin/env bash
# Runs the hardware-captured single-instruction suites on both processor engines.
#
#   scripts/conformance.sh [--build DIR] [--jobs N] [SUITE_8086] [SUITE_80286] [-- TOOL OPTIONS...]
#
# SUITE_8086 and SUITE_80286 are downloaded copies of the suites:
#   git clone https://github.com/SingleStepTests/8086
#   git clone https://github.com/SingleStepTests/80286
# (the test files are large: about 100 MB and 330 MB). A path may also be a bare git
# repository (a mirror without a work tree): its files are exported to a temporary
# directory first. Either suite may be left out with an empty argument ("").
# Options after -- go to the tool (--show N, --cycles, --markdown FILE, --form F).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
jobs=$(( $(nproc) > 1 ? $(nproc) - 1 : 1 ))
while [[ $# -gt 0 && $1 == --* && $1 != -- ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
suites=()
while [[ $# -gt 0 && $1 != -- ]]; do suites+=("$1"); shift; done
[[ ${1:-} == -- ]] && shift
if [[ ${#suites[@]} -eq 0 ]]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The directory of a suite's test files (with metadata.json beside them).
suite_dir() {
  local src=$1 name=$2
  local sub
  if git -C "$src" rev-parse --is-bare-repository 2>/dev/null | grep -q true; then
    local out=$work/$name
    mkdir -p "$out"
    for sub in v1_binary v1_real_mode; do
      git -C "$src" cat-file -e "HEAD:$sub" 2>/dev/null || continue
      for f in $(git -C "$src" ls-tree --name-only HEAD "$sub/"); do
        git -C "$src" show "HEAD:$f" >"$out/$(basename "$f")" 2>/dev/null ||
          { echo "$name: $f is not in the repository, left out" >&2; rm -f "$out/$(basename "$f")"; }
      done
    done
    for f in v1/metadata.json revocation_list.txt; do
      git -C "$src" cat-file -e "HEAD:$f" 2>/dev/null && git -C "$src" show "HEAD:$f" >"$out/$(basename "$f")"
    done
    echo "$out"
    return
  fi
  for sub in v1_binary v1_real_mode; do
    if [[ -d $src/$sub ]]; then
      # The 8086 suite keeps its metadata beside the JSON files.
      if [[ ! -f $src/$sub/metadata.json && -f $src/v1/metadata.json ]]; then
        local out=$work/$name
        mkdir -p "$out"
        ln -s "$src/$sub"/*.MOO.gz "$out/"
        cp "$src/v1/metadata.json" "$out/"
        echo "$out"
      else
        [[ -f $src/revocation_list.txt && ! -f $src/$sub/revocation_list.txt ]] &&
          { mkdir -p "$work/$name"; ln -s "$src/$sub"/* "$work/$name/"; cp "$src/revocation_list.txt" "$work/$name/"; echo "$work/$name"; return; }
        echo "$src/$sub"
      fi
      return
    fi
  done
  echo "$src"  # the test files themselves
}

dirs=()
names=(8086 80286)
for i in "${!suites[@]}"; do
  [[ -n ${suites[$i]} ]] && dirs+=("$(suite_dir "$(cd "${suites[$i]}" && pwd)" "${names[$i]:-suite$i}")")
done

if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C "$build" cpu_conformance >/dev/null
"$build/bin/cpu_conformance" --jobs "$jobs" "$@" "${dirs[@]}"
