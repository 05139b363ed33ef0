#!/usr/bin/env bash
# The first start of the installed program as its user makes it, on the X
# display under a window manager (run by .ci/package-check.sh as a throwaway
# ordinary user): the question of the first start answered with Enter, the
# database made in the user's data folder readable by the user only, the
# configuration in the user's configuration folder, F1 in the main window
# handing the desktop's opener (xdg-open, here one that notes what it is
# given) the installed help page of the main window, and the program closed
# as a user closes it.
set -euo pipefail
program=${KVORIX_INSTALLED_PROGRAM:-/usr/bin/kvorix}
fail() { echo "installed-first-start: $*" >&2; [ -f "$HOME/kvorix.log" ] && cat "$HOME/kvorix.log" >&2; exit 1; }

opener=$(mktemp -d)
cat > "$opener/xdg-open" <<'OPENER'
#!/bin/sh
printf '%s\n' "$@" > "$HOME/help-opened"
OPENER
chmod 755 "$opener/xdg-open"

PATH="$opener:$PATH" "$program" > "$HOME/kvorix.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$opener"' EXIT

# A visible window of the program whose title matches, not the start logo.
window() {
  local id type
  for id in $(xdotool search --onlyvisible --pid "$pid" --name "$1" 2>/dev/null); do
    # (A window gone meanwhile, such as the start logo, is none.)
    type=$(xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null) || continue
    case "$type" in *_NET_WM_WINDOW_TYPE_SPLASH*) continue ;; esac
    echo "$id"
    return 0
  done
  return 1
}
wait_window() {
  local id
  for _ in $(seq 600); do
    id=$(window "$1") && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
keys() { xdotool windowactivate --sync "$1" && sleep 0.3 && xdotool key --delay 100 "${@:2}"; }
mode() { stat -c %a "$1"; }

question=$(wait_window '^Dotaz$') || fail "no question of the first start"
[ ! -e "$HOME/.local/share/kvorix/data.db" ] || fail "a database before the question was answered"
keys "$question" Return
main=$(wait_window '^Kvorix') || fail "no main window"

database="$HOME/.local/share/kvorix/data.db"
[ -f "$database" ] || fail "no database in the user's data folder"
[ "$(mode "$database")" = 600 ] || fail "the database has mode $(mode "$database")"
configuration="$HOME/.config/kvorix/kvorix.CCF"
[ -f "$configuration" ] || fail "no configuration in the user's configuration folder"
[ "$(mode "$configuration")" = 600 ] || fail "the configuration has mode $(mode "$configuration")"

keys "$main" F1
for _ in $(seq 300); do [ -s "$HOME/help-opened" ] && break; sleep 0.1; done
if [ ! -s "$HOME/help-opened" ]; then
  windows=$(for id in $(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null); do xdotool getwindowname "$id"; done)
  fail "F1 opened no help page; the program's windows: $windows"
fi
page=$(head -n1 "$HOME/help-opened")
case "$page" in
  file:///usr/share/kvorix/help/*.html) ;;
  *) fail "F1 opened $page, not an installed help page" ;;
esac
file=$(realpath "${page#file://}")
grep -q '<h1>Hlavní okno</h1>' "$file" || fail "$page is not the main window's page"

# Closed as the window manager closes it (Alt+F4), the question answered Yes.
keys "$main" alt+F4
quit=$(wait_window '^Dotaz$') || fail "no question at the end"
keys "$quit" Return
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then fail "the program did not end"; fi
wait "$pid" || fail "the program ended with $?"
echo "installed-first-start: first start, database $database (mode 600), help page $file"
