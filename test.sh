#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test.
# The database tests run against SQLite and against a private Firebird server
# started here on loopback (and stopped when the run ends). Then the drivers and
# the foundation core they link are built and tested once more under the
# address and undefined-behaviour sanitizers (.ci/drivers-sanitized.sh).
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh
# Every option is given each time, so that run.sh, which builds into the same
# folder without tests, never leaves its choice behind for this script.
bash build.sh -DKVORIX_BUILD_TESTS=ON -DKVORIX_BUILD_BENCHMARKS=ON

here=$(pwd)
fb_env=$(bash "$here/.ci/firebird-start.sh")
eval "$fb_env"
trap 'bash "$here/.ci/firebird-stop.sh" "$KVORIX_FB_ROOT"' EXIT

(cd build && ctest --output-on-failure --parallel "$(nproc)" --timeout 300)

bash .ci/drivers-sanitized.sh
