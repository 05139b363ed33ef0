#!/usr/bin/env bash
# Checks the shipped system units (or with "user" the units of a user's
# manager) with systemd's own reader: no warning, no error, an exposure of at
# most 5 as "systemd-analyze security" rates it, and for the system units the
# group that opens a serial line (its devices belong to root:dialout).
# The units name the installed program; the copies checked name the one
# built here, which systemd-analyze wants to find.
set -euo pipefail
analyze=$1 units=$2 program=$3 manager=${4:-system}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
scope=()
if [ "$manager" = user ]; then
  # A user's manager wants its runtime folder, which a test run may lack.
  scope=(--user)
  mkdir -m 0700 "$dir/.runtime"
  export XDG_RUNTIME_DIR=$dir/.runtime
fi
for unit in "$units"/*; do
  sed "s|/usr/bin/kvorix-reader|$program|" "$unit" > "$dir/$(basename "$unit")"
done
cd "$dir"
output=$("$analyze" verify "${scope[@]}" --man=no ./*.service ./*.timer 2>&1) || { echo "$output"; exit 1; }
if [ -n "$output" ]; then echo "$output"; exit 1; fi
for service in ./*.service; do
  if [ "$manager" = system ]; then
    grep -qx 'SupplementaryGroups=dialout' "$service" || { echo "$service: no group dialout"; exit 1; }
  fi
  rating=$("$analyze" security "${scope[@]}" --offline=true "$service" 2>&1) || { echo "$rating"; exit 1; }
  exposure=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$rating")
  if [ -z "$exposure" ] || ! awk -v e="$exposure" 'BEGIN { exit !(e <= 5.0) }'; then
    echo "$rating"; echo "$service: exposure ${exposure:-unknown}, more than 5"; exit 1
  fi
done
