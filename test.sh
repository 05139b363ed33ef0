#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs every test.
# The database tests run against SQLite and against a private Firebird server
# started here on loopback (and stopped when the run ends).
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh
bash build.sh -DKVORIX_BUILD_TESTS=ON

here=$(pwd)
fb_env=$(bash "$here/.ci/firebird-start.sh")
eval "$fb_env"
trap 'bash "$here/.ci/firebird-stop.sh" "$KVORIX_FB_ROOT"' EXIT

cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
