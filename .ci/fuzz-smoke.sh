#!/usr/bin/env bash
# The fuzz harnesses built with clang's libFuzzer and run a few seconds each on
# their seed corpora: a smoke run that keeps them building and catches what
# fails at once; campaigns are run with tools/fuzz.sh. KVORIX_FUZZ_SECONDS sets
# the time of each harness (3 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash tools/fuzz.sh "${KVORIX_FUZZ_SECONDS:-3}"
