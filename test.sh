#!/usr/bin/env bash
# Builds and runs every test: a release build, then the same tests under AddressSanitizer
# (with leak checks) and UndefinedBehaviorSanitizer. Both halves run whatever the first
# gives; the exit status is non-zero when either failed.
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup-debian.sh" || exit
jobs=$(nproc)
failed=()
half() {
  local name=$1 dir=$2
  shift 2
  if ! "$root/scripts/build.sh" "$dir" "$@"; then
    failed+=("$name build")
    return
  fi
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$dir" --output-on-failure --timeout 600 -j "$jobs" ||
    failed+=("$name tests")
}
half release "$root/build-test" -DCMAKE_BUILD_TYPE=Release
half sanitizers "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_BENCH=OFF
if ((${#failed[@]})); then
  printf 'test.sh: failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "test.sh: every test passed, release and sanitizers"
