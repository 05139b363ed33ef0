#!/usr/bin/env bash
# Runs a program on the X display that xvfb-run opened, under a window manager
# (openbox), as on a user's desktop: windows get their frames, focus and
# stacking from it. Answers the program's exit code.
set -uo pipefail
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The manager is in charge once it lists what it supports on the root window
# (it names itself there first, a moment before): the tests activate windows
# through it.
for _ in $(seq 400); do
  xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_ACTIVE_WINDOW' && break
  sleep 0.05
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
