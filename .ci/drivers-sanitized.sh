#!/usr/bin/env bash
# The driver libraries, their editors and the foundation core they link, built
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer in
# build-sanitize/, and their tests run there. A small build of its own: nothing
# of the program's windows or database layers.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang CXX=clang++ KVORIX_BUILD_DIR=build-sanitize bash build.sh \
  -DKVORIX_DRIVERS_ONLY=ON -DKVORIX_SANITIZE=address,undefined \
  -DKVORIX_BUILD_TESTS=ON -DKVORIX_BUILD_BENCHMARKS=OFF
cd build-sanitize
ctest --output-on-failure --parallel "${KVORIX_JOBS:-$(nproc)}" --timeout 300
