#!/usr/bin/env bash
# The suite on the default machine: sets up, builds, and runs vantor. Arguments go to
# `vantor run` (default: every module's group); e.g. ./run.sh ALUSET --quick
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup-debian.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
# No change of directory: paths the user gives (--json, --machine, --lang) are taken
# from where the command was typed.
exec "$root/build/bin/vantor" run "$@"
