#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds kvorix and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh
bash build.sh -DKVORIX_BUILD_TESTS=OFF -DKVORIX_BUILD_BENCHMARKS=OFF
exec build/bin/kvorix "$@"
