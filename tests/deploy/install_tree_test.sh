#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, then the installed vantor run from another
# directory, without the build tree: it finds its modules, child programs, language
# file and profiles where they are installed.
# install_tree_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vt-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/usr" >/dev/null
prefix=$work/usr
for f in bin/vantor bin/rundown lib/vantor/libvtplatform.so lib/vantor/ALUSET.so lib/vantor/FPUMILL.EXE \
         lib/vantor/ALURN.EXE share/vantor/VOXSTR.LNG share/vantor/de/VOXSTR.LNG share/vantor/profiles/at286.toml \
         share/man/man1/vantor.1.gz share/man/man1/rundown.1.gz share/bash-completion/completions/vantor \
         share/doc/vantor/copyright share/doc/vantor/changelog.gz share/doc/vantor/result-file.schema.json; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
mkdir "$work/elsewhere"
cd "$work/elsewhere"
"$prefix/bin/vantor" --version | grep -Eq '^vantor [0-9]+\.[0-9]+\.[0-9]+' || { echo "no version"; exit 1; }
"$prefix/bin/vantor" profiles | grep -q '^at286 ' || { echo "profiles lists no at286"; exit 1; }
"$prefix/bin/vantor" list ALUSET | grep -q 'KORVA ALUSET010' || { echo "list finds no ALUSET"; exit 1; }
# ALUSET010 starts the child program FPUMILL.EXE from the library directory.
"$prefix/bin/vantor" run ALUSET007 ALUSET010 --quick --machine at286 --results "$work" --json "$work/r.json" >"$work/out.txt"
python3 - "$work/r.json" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["metadata"]["profile"] == "at286", doc["metadata"]["profile"]
assert sorted(r["id"] for r in doc["results"]) == ["KORVA ALUSET007", "KORVA ALUSET010"], doc["results"]
PY
"$prefix/bin/rundown" --help >/dev/null
echo "installed tree in $prefix works from $work/elsewhere"
