#!/usr/bin/env bash
# Writes app/main/startup-functions.txt: the program's own functions that run
# from its start to its main window on the screen and a second of idling, one
# mangled name a line. The link lays them side by side (app/CMakeLists.txt),
# so that the start keeps few of the program's pages resident.
#
#   tools/startup-order.sh [build folder]      (build)
#
# Needs a build with the benchmarks (its startup_bench runs the program's
# start as main() does), valgrind, xvfb-run and openbox. Run it again when the
# start changes much: a stale list costs memory, never the build.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
bench="$build/bench/startup_bench"
for tool in valgrind callgrind_annotate xvfb-run openbox; do
  command -v "$tool" >/dev/null || { echo "startup-order.sh: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "startup-order.sh: no $bench (build with -DKVORIX_BUILD_BENCHMARKS=ON)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The program's folder as the benchmark lays it out: the benchmark as
# "kvorix" beside the program's files, with a home of its own.
ln "$bench" "$work/kvorix" 2>/dev/null || cp "$bench" "$work/kvorix"
for file in "$build"/bin/*; do
  case "$(basename "$file")" in kvorix | data.db* | *.CCF) ;; *) ln -s "$file" "$work/" ;; esac
done
mkdir -p "$work/home"
cat >"$work/start.sh" <<EOF
set -e
cd "$work"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
       XDG_CACHE_HOME="$work/home/cache" QT_QPA_PLATFORM=xcb
./kvorix --start-child >/dev/null 2>&1   # the first start makes the database
valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/start.callgrind" \
  ./kvorix --start-child >/dev/null 2>"$work/valgrind.log"
EOF
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$source_dir/cmake/x11-window-manager.sh" bash "$work/start.sh"

out="$source_dir/app/main/startup-functions.txt"
{
  echo "# Functions the program runs from its start to its main window on the screen"
  echo "# and a second of idling, one mangled name a line: tools/startup-order.sh."
  # Valgrind names no object for the code laid out by the last list (it looks
  # for code in .text only): every function run is kept that the program
  # itself defines. A constructor or destructor run as its complete-object
  # symbol (C1, D1) lies in the section of its base-object one (C2, D2).
  LC_ALL=C comm -12 \
    <(callgrind_annotate --threshold=100 "$work/start.callgrind" |
        sed -n 's/^ *[0-9,]\+ .*:\([^ :]\+\) \[\(.*\/kvorix\|???\)\]$/\1/p' |
        sed "s/'[0-9]*$//" | sed -e p -e 's/\([CD]\)1E/\12E/' | LC_ALL=C sort -u) \
    <(nm --defined-only "$bench" | awk '$2 ~ /^[tTwW]$/ { print $3 }' | LC_ALL=C sort -u)
} >"$out.new"
mv "$out.new" "$out"
echo "$(grep -vc '^#' "$out") functions written to $out"
