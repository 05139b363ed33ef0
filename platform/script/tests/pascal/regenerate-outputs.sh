#!/usr/bin/env bash
# Compiles the programs of this folder with Free Pascal in Delphi mode
# (fp-compiler) and keeps each one's output beside it as <name>.out, its first
# line "# <SHA-1 of the program>". The differential test of the script engine
# compares the engine's output with these files, so CI needs no compiler; it
# refuses an output whose program has changed since: run this script then.
#
#   bash regenerate-outputs.sh              every program
#   bash regenerate-outputs.sh strings.pas  the ones named
set -euo pipefail
cd "$(dirname "$0")"
command -v fpc >/dev/null || { echo "Free Pascal (fpc, Debian package fp-compiler) is needed" >&2; exit 1; }
locale -a | grep -qix 'cs_CZ.utf8' || { echo "the locale cs_CZ.UTF-8 is needed (setup.sh makes it)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -eq 0 ]; then
  set -- *.pas
fi
for source in "$@"; do
  name=$(basename "$source" .pas)
  if ! fpc -Mdelphi -O1 -v0 -FU"$work" -FE"$work" -o"$work/$name" "$name.pas" >"$work/$name.log" 2>&1; then
    # A program the compiler refuses has no output to compare with.
    echo "$name.pas: not compiled, output left out" >&2
    rm -f "$name.out"
    continue
  fi
  # Under the Czech locale: a program that uses cwstring compares texts by
  # it (the others do not look at the locale).
  { echo "# $(sha1sum "$name.pas" | cut -d' ' -f1)"; LC_ALL=cs_CZ.UTF-8 "$work/$name"; } >"$name.out"
done
