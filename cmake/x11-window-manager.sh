#!/usr/bin/env bash
# Runs a program on the X display that xvfb-run opened, under a window manager
# (openbox), as on a user's desktop: windows get their frames, focus and
# stacking from it. Answers the program's exit code.
set -uo pipefail
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# The manager is in charge once it names itself on the root window.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
