#!/usr/bin/env bash
# Stops the private Dovecot server that dovecot-start.sh started in the given folder and removes the folder.
set -uo pipefail
root=${1:?folder}
case "$root" in /tmp/kvorix-pop3.*) ;; *) echo "dovecot-stop: not a server folder: $root" >&2; exit 1;; esac
if [ -f "$root/run/master.pid" ]; then
  pid=$(cat "$root/run/master.pid")
  kill "$pid" 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
fi
rm -rf "$root"
