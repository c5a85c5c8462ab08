#!/usr/bin/env bash
# The README's fleet recipe, run as written from a directory of its own: an inventory of
# two hosts that are this machine (lab01, lab02), the package path and the results folder
# relative to that directory, `vantor` found on PATH. Only the package install is left out
# (ANSIBLE_SKIP_TAGS=install: it would install onto this machine); its copy runs. Then the
# same command with a profile that does not exist: the run fails, and no work folder stays
# on the hosts.
# fleet_playbook_test.sh BIN_DIR README PLAYBOOK
set -euo pipefail
bin_dir=$1
readme=$2
playbook=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vt-fleet-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }

# The recipe: the README's lines from `ansible-playbook` to `vantor report`.
sed -n '/^    ansible-playbook -i hosts.ini deploy\/ansible\/vantor.yml/,/^    vantor report fleet\//p' "$readme" \
  > "$work/recipe.sh"
grep -q '^    vantor report' "$work/recipe.sh" || fail "no fleet recipe in $readme"
deb=$(grep -o '"vantor_deb": *"[^"]*"' "$work/recipe.sh" | sed 's/.*: *"//; s/"$//')
[ -n "$deb" ] || fail "the recipe names no vantor_deb"

cd "$work"
mkdir -p deploy/ansible "$(dirname "$deb")" tmp
cp "$playbook" deploy/ansible/vantor.yml
echo "not installed by this test" > "$deb"
cat > hosts.ini <<INI
lab01 ansible_connection=local ansible_python_interpreter=/usr/bin/python3
lab02 ansible_connection=local ansible_python_interpreter=/usr/bin/python3
INI
export PATH=$bin_dir:$PATH TMPDIR=$work/tmp LC_ALL=C.UTF-8 ANSIBLE_NOCOLOR=1 ANSIBLE_SKIP_TAGS=install
export ANSIBLE_HOME=$work/ansible ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_REMOTE_TEMP=$work/ansible/remote

bash -euo pipefail recipe.sh > recipe.out 2>&1 || { cat recipe.out; fail "the README's fleet recipe failed"; }

for host in lab01 lab02; do
  file=fleet/$host/$host.json
  [ -f "$file" ] || { cat recipe.out; fail "no result file for $host: $work/$file"; }
  python3 - "$file" "$host" <<'PY'
import json, sys
meta = json.load(open(sys.argv[1]))["metadata"]
assert meta["host"]["name"] == sys.argv[2], meta["host"]
assert meta["profile"] == "default" and meta["mode"] == "quick", meta
PY
  grep -q "$host" fleet.html || fail "the report names no $host"
done
grep -q "Ratio to lab01" recipe.out || { cat recipe.out; fail "compare gave no ratios to lab01"; }
[ ! -e deploy/ansible/fleet ] || fail "results went beside the playbook"
[ -z "$(ls tmp)" ] || fail "work folders stayed on the hosts: $(ls tmp)"

# A run that fails still removes the work folder.
command=$(sed -n '/^    ansible-playbook/,/}'"'"'$/p' recipe.sh)
if bash -c "$command -e profile=no-such-profile" > failed.out 2>&1; then
  fail "a run with an unknown profile passed"
fi
[ -z "$(ls tmp)" ] || fail "a failed run left work folders: $(ls tmp)"
echo "the README's fleet recipe: both hosts in $work/fleet, compared and reported"
