#!/usr/bin/env bash
# Runs the Firebird variants of the database benchmarks once each, in their
# short form (KVORIX_BENCH_SHORT=1: fewer rows and runs), against the Firebird
# server whose environment test.sh holds (.ci/firebird-start.sh): they keep
# working, and the run's log shows each ratio beside its peer. Their figures
# are taken by hand without KVORIX_BENCH_SHORT (docs/performance.md).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${KVORIX_FB_HOST:-}" ]; then
  echo "firebird-benchmarks: no Firebird server in the environment (KVORIX_FB_HOST)" >&2
  exit 1
fi
export KVORIX_BENCH_SHORT=1
bench=build/bench
"$bench/platform_db_bench" --benchmark_filter=Firebird
"$bench/dbframework_bench" --benchmark_filter=Firebird
"$bench/terminal_history_bench" --benchmark_filter=Firebird
"$bench/attendance_name_order_bench" --benchmark_filter=Firebird
QT_QPA_PLATFORM=offscreen "$bench/browsers_list_bench" --firebird
QT_QPA_PLATFORM=offscreen "$bench/browsers_refresh_bench" --firebird
