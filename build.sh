#!/usr/bin/env bash
# Configures and builds the project in build/ (Ninja, ccache).
set -euo pipefail
cd "$(dirname "$0")"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kvorix-ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build --parallel "$(nproc)"
