#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds kvorix and makes its Debian package:
# build/kvorix_<version>_<arch>.deb, installed with
#   sudo apt-get install ./build/kvorix_*.deb
set -euo pipefail
cd "$(dirname "$0")"
bash setup.sh --package
# Every option is given each time, as run.sh and test.sh give theirs.
bash build.sh -DKVORIX_BUILD_TESTS=OFF -DKVORIX_BUILD_BENCHMARKS=OFF
rm -f build/kvorix_*.deb
(cd build && cpack -G DEB)
ls build/kvorix_*.deb
