#!/usr/bin/env bash
# ./test.sh with stand-ins for the set-up, the build and ctest: both halves run whatever
# the first gives, and the status says whether any failed.
# test_script_test.sh TEST_SH
set -euo pipefail
test_sh=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vt-testsh-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/scripts" "$work/bin"
cp "$test_sh" "$work/root/test.sh"
printf '#!/bin/sh\nexit 0\n' > "$work/root/scripts/setup-debian.sh"
# build.sh DIR ...: fails for the directory named in $FAIL_BUILD.
cat > "$work/root/scripts/build.sh" <<'SH'
#!/bin/sh
echo "build $(basename "$1")" >> "$LOG"
[ "$(basename "$1")" != "$FAIL_BUILD" ]
SH
# ctest --test-dir DIR ...: fails for the directory named in $FAIL_TESTS.
cat > "$work/bin/ctest" <<'SH'
#!/bin/sh
echo "ctest $(basename "$2")" >> "$LOG"
[ "$(basename "$2")" != "$FAIL_TESTS" ]
SH
chmod +x "$work/root/test.sh" "$work/root/scripts/"*.sh "$work/bin/ctest"
export PATH=$work/bin:$PATH LOG=$work/log

# fail_build fail_tests expected_status expected_log
while read -r fail_build fail_tests expected_status expected_log; do
  : > "$LOG"
  status=0
  FAIL_BUILD=$fail_build FAIL_TESTS=$fail_tests "$work/root/test.sh" > "$work/out" 2>&1 || status=$?
  log=$(paste -sd, "$LOG")
  if [ "$status" -ne "$expected_status" ] || [ "$log" != "$expected_log" ]; then
    cat "$work/out"
    echo "build fails in '$fail_build', tests in '$fail_tests': status $status, steps $log;" \
         "expected $expected_status, $expected_log"
    exit 1
  fi
done <<CASES
- - 0 build build-test,ctest build-test,build build-asan,ctest build-asan
- build-test 1 build build-test,ctest build-test,build build-asan,ctest build-asan
- build-asan 1 build build-test,ctest build-test,build build-asan,ctest build-asan
build-test - 1 build build-test,build build-asan,ctest build-asan
CASES
echo "test.sh runs both halves and reports either's failure"
