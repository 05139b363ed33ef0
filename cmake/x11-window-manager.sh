#!/usr/bin/env bash
# Runs a program on the virtual X display it is given (x11-server.sh, xvfb-run), under a window manager
# (openbox), as on a user's desktop: windows get their frames, focus and
# stacking from it. Answers the program's exit code.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# The manager is in charge once it lists what it supports on the root window
# (it names itself there first, a moment before): the tests activate windows
# through it. A manager that ended on its way there is started once more.
start_manager() {
  openbox --sm-disable >>"$log" 2>&1 &
  wm=$!
  for _ in $(seq 400); do
    kill -0 "$wm" 2>/dev/null || return 1
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_ACTIVE_WINDOW' && return 0
    sleep 0.05
  done
  return 1
}
if ! start_manager; then
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  if ! start_manager; then
    # Without it the program would wait for focus that never comes.
    echo "x11-window-manager.sh: openbox did not start on $DISPLAY:" >&2
    cat "$log" >&2
    kill "$wm" 2>/dev/null
    exit 1
  fi
fi
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
