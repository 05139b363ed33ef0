#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs one of them.
#   bash tools/fuzz.sh [seconds]     (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVORIX_BUILD_FUZZERS=ON -DKVORIX_BUILD_TESTS=OFF \
  -DKVORIX_BUILD_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link" >/dev/null
cmake --build build-fuzz --target ccf_reader_fuzz ccf_reader_fuzz_seed
mkdir -p build-fuzz/corpus
build-fuzz/bin/ccf_reader_fuzz_seed build-fuzz/corpus
build-fuzz/bin/ccf_reader_fuzz -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 build-fuzz/corpus
