#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs them.
#   bash tools/fuzz.sh [seconds] [harness]     (default 60 seconds, every harness in turn)
# Harnesses: ccf_reader_fuzz (configuration container), script_fuzz (script engine),
# archive_reader_fuzz (the multi-volume archive reader), formula_fuzz (formula language of list windows),
# report_template_fuzz (report templates and expressions).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
only="${2:-}"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVORIX_BUILD_FUZZERS=ON -DKVORIX_BUILD_TESTS=OFF \
  -DKVORIX_BUILD_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link" >/dev/null
cmake --build build-fuzz --target ccf_reader_fuzz ccf_reader_fuzz_seed script_fuzz script_fuzz_seed \
  archive_reader_fuzz archive_reader_fuzz_seed formula_fuzz report_template_fuzz report_template_fuzz_seed

run() {
  local name="$1"
  mkdir -p "build-fuzz/corpus/$name"
  build-fuzz/bin/"$name" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 "build-fuzz/corpus/$name"
}

if [ -z "$only" ] || [ "$only" = ccf_reader_fuzz ]; then
  mkdir -p build-fuzz/corpus/ccf_reader_fuzz
  build-fuzz/bin/ccf_reader_fuzz_seed build-fuzz/corpus/ccf_reader_fuzz
  run ccf_reader_fuzz
fi
if [ -z "$only" ] || [ "$only" = script_fuzz ]; then
  mkdir -p build-fuzz/corpus/script_fuzz
  build-fuzz/bin/script_fuzz_seed build-fuzz/corpus/script_fuzz platform/script/tests/pascal
  run script_fuzz
fi
if [ -z "$only" ] || [ "$only" = archive_reader_fuzz ]; then
  mkdir -p build-fuzz/corpus/archive_reader_fuzz
  build-fuzz/bin/archive_reader_fuzz_seed build-fuzz/corpus/archive_reader_fuzz
  run archive_reader_fuzz
fi
if [ -z "$only" ] || [ "$only" = formula_fuzz ]; then
  mkdir -p build-fuzz/corpus/formula_fuzz
  cp -n browsers/fuzz/seeds/* build-fuzz/corpus/formula_fuzz/
  run formula_fuzz
fi
if [ -z "$only" ] || [ "$only" = report_template_fuzz ]; then
  mkdir -p build-fuzz/corpus/report_template_fuzz
  build-fuzz/bin/report_template_fuzz_seed build-fuzz/corpus/report_template_fuzz
  run report_template_fuzz
fi
