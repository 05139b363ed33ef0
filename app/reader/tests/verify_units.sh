#!/usr/bin/env bash
# Checks the shipped system units with systemd's own reader: no warning, no
# error. The units name the installed program; the copies checked name the one
# built here, which systemd-analyze wants to find.
set -euo pipefail
analyze=$1 units=$2 program=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for unit in "$units"/*; do
  sed "s|/usr/bin/kvorix-reader|$program|" "$unit" > "$dir/$(basename "$unit")"
done
cd "$dir"
output=$("$analyze" verify --man=no ./* 2>&1) || { echo "$output"; exit 1; }
if [ -n "$output" ]; then echo "$output"; exit 1; fi
