#!/usr/bin/env bash
# Configures and builds the project in build/ (Ninja, ccache), or in the folder
# KVORIX_BUILD_DIR names, with KVORIX_JOBS jobs (all cores by default).
# Options given here are passed to CMake.
set -euo pipefail
cd "$(dirname "$0")"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kvorix-ccache}"
# Paths relative to the source folder, so that another clone finds the same cache entries.
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=1
# The libraries with precompiled headers are cached too: nothing here uses the
# time macros, and the precompiled header is rebuilt whenever its sources change.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
dir="${KVORIX_BUILD_DIR:-build}"
# Installed below /usr, as the Debian package installs it, unless an option given here says otherwise.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr "$@" >/dev/null
cmake --build "$dir" --parallel "${KVORIX_JOBS:-$(nproc)}"
