#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test, as
# CI does; the tests of exports, reports, lists and scripts run a second time
# under the Czech locale (cs_CZ.UTF-8, which setup.sh --tests generates). The database
# tests run against SQLite and against a private Firebird
# server, the mailbox tests against a private Dovecot POP3 server, both started
# here on loopback (and stopped when the run ends), and the Firebird variants of
# the database benchmarks run once, short, on that server. Then the drivers and
# the foundation core they link are built and tested once more under the address
# and undefined-behaviour sanitizers (.ci/drivers-sanitized.sh), and the fuzz
# harnesses are built and run a few seconds each (.ci/fuzz-smoke.sh). Last, the
# Debian package is made from build/, checked and, where that changes nothing
# that was on the machine, installed, used and removed again
# (.ci/package-check.sh).
#
# bash test.sh --quick: the developer's short path. The build with the tests,
# and the tests on SQLite only (no Firebird server: its cases are skipped),
# without the journeys that kill processes (label kill) and those on the X
# server (label x11); no benchmarks, sanitized drivers, fuzz harnesses or
# package.
set -euo pipefail
cd "$(dirname "$0")"
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: bash test.sh [--quick]" >&2; exit 2 ;;
esac

bash setup.sh --tests
here=$(pwd)
stop_servers() {
  [ -z "${KVORIX_FB_ROOT:-}" ] || bash "$here/.ci/firebird-stop.sh" "$KVORIX_FB_ROOT"
  [ -z "${KVORIX_POP3_ROOT:-}" ] || bash "$here/.ci/dovecot-stop.sh" "$KVORIX_POP3_ROOT"
}

if [ "$quick" = 1 ]; then
  # Every option is given each time (see below); the benchmarks are left out.
  bash build.sh -DKVORIX_BUILD_TESTS=ON -DKVORIX_BUILD_BENCHMARKS=OFF
  trap stop_servers EXIT
  pop3_env=$(bash "$here/.ci/dovecot-start.sh")
  eval "$pop3_env"
  # SQLite only, whatever Firebird server or CI run the caller's environment names.
  (cd build && env -u CI -u KVORIX_FB_HOST \
    ctest --output-on-failure --parallel "${KVORIX_JOBS:-$(nproc)}" --timeout 300 --label-exclude '^(x11|kill)$')
  exit 0
fi

# Every option is given each time, so that run.sh, which builds into the same
# folder without tests, never leaves its choice behind for this script.
bash build.sh -DKVORIX_BUILD_TESTS=ON -DKVORIX_BUILD_BENCHMARKS=ON
# run.sh's configuration (the program without tests) must configure as well:
# a folder whose test settings ran without its tests broke it once.
# It also clears the test drivers a build with tests left in the program's folder.
program_only=$(mktemp -d)
mkdir -p "$program_only/bin/drivers"
touch "$program_only/bin/drivers/TestDriver.so"
cmake -S . -B "$program_only" -G Ninja -DKVORIX_BUILD_TESTS=OFF -DKVORIX_BUILD_BENCHMARKS=OFF >/dev/null
if [ -e "$program_only/bin/drivers/TestDriver.so" ]; then
  echo "the program built without tests still offers the test driver" >&2
  exit 1
fi
rm -rf "$program_only"

trap stop_servers EXIT
fb_env=$(bash "$here/.ci/firebird-start.sh")
eval "$fb_env"
pop3_env=$(bash "$here/.ci/dovecot-start.sh")
eval "$pop3_env"

(cd build && ctest --output-on-failure --parallel "${KVORIX_JOBS:-$(nproc)}" --timeout 300)
# The tests of exports, reports, lists and scripts once more under the Czech
# locale, as a Czech office runs the program (label czech), on SQLite: the
# program's own comparison and number handling are what the locale reaches,
# and they are the same whatever the database; the Firebird variants ran above.
(cd build && LANG=cs_CZ.UTF-8 LC_ALL=cs_CZ.UTF-8 ctest -L czech -E '/Firebird( |$)' --output-on-failure \
  --parallel "${KVORIX_JOBS:-$(nproc)}" --timeout 300)

# The Firebird variants of the database benchmarks, short, on the same server.
bash .ci/firebird-benchmarks.sh

bash .ci/drivers-sanitized.sh

bash .ci/fuzz-smoke.sh

bash .ci/package-check.sh
