#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs them, each on its seed corpus.
#   bash tools/fuzz.sh [seconds] [harness]     (default 60 seconds, every harness in turn)
# Harnesses: ccf_reader_fuzz (configuration container), script_fuzz (script engine),
# archive_reader_fuzz (the multi-volume archive reader), formula_fuzz (formula language of list windows),
# report_template_fuzz (report templates and expressions), filter_condition_fuzz (own SQL conditions of
# filters in a list's statement, its count and the report manager's statements beside the row restriction).
# CI runs every harness for a few seconds (.ci/fuzz-smoke.sh); a campaign gives more.
# KVORIX_JOBS limits the build's jobs; the corpora grow in build-fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
only="${2:-}"
harnesses=(ccf_reader_fuzz script_fuzz archive_reader_fuzz formula_fuzz report_template_fuzz filter_condition_fuzz)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVORIX_BUILD_FUZZERS=ON -DKVORIX_BUILD_TESTS=OFF \
  -DKVORIX_BUILD_BENCHMARKS=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link" >/dev/null
cmake --build build-fuzz -j "${KVORIX_JOBS:-$(nproc)}" --target "${harnesses[@]}" \
  ccf_reader_fuzz_seed script_fuzz_seed archive_reader_fuzz_seed report_template_fuzz_seed

# Seed files into a corpus, keeping what the corpus already has.
copy_seeds() {
  local file
  for file in "$1"/*; do
    [ -e "$2/${file##*/}" ] || cp "$file" "$2/"
  done
}

# The seeds of a harness into its corpus.
seed() {
  local name="$1" corpus="build-fuzz/corpus/$1"
  mkdir -p "$corpus"
  case "$name" in
    ccf_reader_fuzz) build-fuzz/bin/ccf_reader_fuzz_seed "$corpus" ;;
    script_fuzz) build-fuzz/bin/script_fuzz_seed "$corpus" platform/script/tests/pascal ;;
    archive_reader_fuzz) build-fuzz/bin/archive_reader_fuzz_seed "$corpus" ;;
    formula_fuzz) copy_seeds browsers/fuzz/seeds "$corpus" ;;
    report_template_fuzz) build-fuzz/bin/report_template_fuzz_seed "$corpus" ;;
    filter_condition_fuzz) copy_seeds browsers/fuzz/filter_seeds "$corpus" ;;
  esac
}

for name in "${harnesses[@]}"; do
  if [ -n "$only" ] && [ "$only" != "$name" ]; then
    continue
  fi
  seed "$name"
  echo "== $name: ${seconds} s"
  # A crash, a leak, a sanitizer report or an input running over 10 seconds ends
  # the run with a failure and leaves the input in build-fuzz/.
  build-fuzz/bin/"$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/$name-" "build-fuzz/corpus/$name"
done
