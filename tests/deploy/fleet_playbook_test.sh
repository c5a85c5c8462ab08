#!/usr/bin/env bash
# The fleet playbook against an inventory of two hosts that are this machine, then
# `vantor report` of the two result folders: one page with both hosts.
# fleet_playbook_test.sh VANTOR PLAYBOOK
set -euo pipefail
vantor=$1
playbook=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vt-fleet-XXXXXX")
trap 'rm -rf "$work"' EXIT
cat > "$work/hosts.ini" <<INI
alpha ansible_connection=local ansible_python_interpreter=/usr/bin/python3
beta ansible_connection=local ansible_python_interpreter=/usr/bin/python3
INI
export LC_ALL=C.UTF-8 ANSIBLE_NOCOLOR=1 ANSIBLE_HOME=$work/ansible
export ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_REMOTE_TEMP=$work/ansible/remote
ansible-playbook -i "$work/hosts.ini" "$playbook" \
  -e "{\"vantor\": \"$vantor\", \"selection\": \"ALUSET007 ALUSET008\", \"profile\": \"at286\",
       \"quick\": true, \"runs\": 1, \"results\": \"$work/results\"}"

for host in alpha beta; do
  file=$work/results/$host/$host.json
  [ -f "$file" ] || { echo "no result file for $host: $file"; exit 1; }
  python3 - "$file" "$host" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
meta = doc["metadata"]
assert meta["host"]["name"] == sys.argv[2], meta["host"]
assert meta["profile"] == "at286" and meta["mode"] == "quick", meta
ids = sorted(r["id"] for r in doc["results"])
assert ids == ["KORVA ALUSET007", "KORVA ALUSET008"], ids
PY
done

"$vantor" report "$work/results/alpha" "$work/results/beta" --html "$work/fleet.html"
page=$work/fleet.html
for host in alpha beta; do
  grep -q "<th>$host</th>" "$page" || { echo "the report has no column for $host"; exit 1; }
done
[ "$(grep -c '<svg class="chart"' "$page")" -eq 1 ] || { echo "the report should have one chart (ALUSET)"; exit 1; }
"$vantor" compare "$work/results" --base beta | grep -q "Ratio to beta" || { echo "compare has no ratios to beta"; exit 1; }
echo "fleet of two: both hosts in $page"
