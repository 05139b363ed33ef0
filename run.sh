#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds kvorix and starts it. The program is
# a window: it needs a display (on a machine without one: xvfb-run -a bash run.sh).
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh
# Every option is given each time, so that test.sh, which builds into the same
# folder with tests and benchmarks, never leaves its choice behind for this script.
bash build.sh -DKVORIX_BUILD_TESTS=OFF -DKVORIX_BUILD_BENCHMARKS=OFF
exec build/bin/kvorix "$@"
