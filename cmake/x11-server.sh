#!/usr/bin/env bash
# Runs a program on a virtual X server (Xvfb) of its own and answers the
# program's exit code. The server takes a free display number itself
# (-displayfd) and says which once it accepts clients: tests started at the
# same moment never meet on one display, as they could with xvfb-run -a, which
# picks the number before the server holds it (the loser ran against the
# winner's server and was refused).
# Usage: x11-server.sh program [arguments...]
set -uo pipefail
work=$(mktemp -d)
server=
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" >"$work/log" 2>&1 &
server=$!
display=
# The pipe ends without a number when the server fails to start.
read -r -t 60 display <"$work/display"
if [ -z "$display" ]; then
  echo "x11-server.sh: Xvfb did not start:" >&2
  cat "$work/log" >&2
  exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY
"$@"
status=$?
exit "$status"
