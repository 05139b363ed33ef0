#!/usr/bin/env bash
# Configures and builds the project in build/ (Ninja, ccache).
set -euo pipefail
cd "$(dirname "$0")"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kvorix-ccache}"
# Paths relative to the source folder, so that another clone finds the same cache entries.
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build --parallel "$(nproc)"
