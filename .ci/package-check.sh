#!/usr/bin/env bash
# Proves the Debian package on this machine: makes it from build/ (left there
# as kvorix_<version>_<arch>.deb), checks it with lintian, desktop-file-validate
# and appstreamcli, installs it with apt-get, has a throwaway ordinary user start
# the installed program for the first time on a virtual X server
# (.ci/installed-first-start.sh) and read an Orvel terminal (the simulator)
# through the installed driver (build/tests/installed_package_tests), checks
# that nothing was written under /usr or /etc, and removes the package and the
# user again: the machine's packages are then as they were.
#
# Installing, adding a user and removing the package change the machine, so
# they run only where that leaves everything that was there as it was: as
# root, with no kvorix known to the package manager (one installed, or its
# configuration left, is never removed by this check), and with nothing but the
# package itself to install. Elsewhere the check ends after the package's own
# checks with a line saying why; under CI (CI=true, a machine made for the run)
# such a reason fails it, so that the package is never left unproven there.
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
export DEBIAN_FRONTEND=noninteractive

say() { echo "package-check: $*"; }
fail() { echo "package-check: $*" >&2; exit 1; }

# ---- the package ----
rm -f build/kvorix_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/kvorix_*_"$(dpkg --print-architecture)".deb)
say "made $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Lintian runs as an ordinary user where it can; its errors fail the check.
# Its temporary files (it leaves some) go into the check's own folder.
mkdir "$work/lintian"
TMPDIR="$work/lintian" lintian --fail-on error --info "$deb"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml
# The libraries the program loads, each where it looks for it; the reader and
# every driver as packed load no library of windows (the Tarnik windows are a
# plug-in of their own, which only the program with windows opens).
libraries=$(echo "$work"/root/usr/lib/*/kvorix)
for file in drivers/Tarnik.so drivers/Orvel.so drivers/Ombrel.so drivers/ParamsEd/Tarnik_PE.so \
            drivers/ParamsEd/Orvel_PE.so drivers/ParamsEd/Ombrel_PE.so drivers/Windows/Tarnik_Windows.so; do
  [ -f "$libraries/$file" ] || fail "the package lacks $file"
done
cmake "-DPROGRAMS=$work/root/usr/bin/kvorix-reader;$libraries/drivers/Tarnik.so;$libraries/drivers/Orvel.so;$libraries/drivers/Ombrel.so" \
  -P app/reader/tests/no_window_libraries.cmake
rm -rf "$work"
trap - EXIT

# ---- whether it may be installed here ----
# Why installing the package here would change what was on the machine; empty when it would not.
install_refusal() {
  local state others
  state=$(dpkg-query -W -f='${db:Status-Status}' kvorix 2>/dev/null || true)
  if [ -n "$state" ] && [ "$state" != not-installed ]; then
    echo "kvorix is on this machine (dpkg: $state), and the check would remove it"
  elif [ "$(id -u)" -ne 0 ]; then
    echo "installing the package and adding a user need root"
  elif ! others=$(apt-get install --simulate -qq "./$deb" 2>&1); then
    echo "apt-get cannot install the package: $others"
  else
    others=$(awk '($1 == "Inst" || $1 == "Remv") && $2 != "kvorix" { print $2 }' <<<"$others" | sort -u | paste -sd ' ')
    [ -z "$others" ] || echo "installing it would also install or remove: $others"
  fi
}
refusal=$(install_refusal)
if [ -n "$refusal" ]; then
  [ "${CI:-}" != true ] || fail "not installed under CI: $refusal"
  say "package made and checked; installing it skipped: $refusal"
  exit 0
fi

# ---- installed and used ----
work=$(mktemp -d)
packages() { dpkg-query -W -f='${Package} ${Version} ${Status}\n' | grep -v '^kvorix ' | sort; }
packages > "$work/packages.before"
user="kvorix-check-$$"
runner=$(mktemp -d)
cleanup() {
  status=$?
  set +e
  if id "$user" >/dev/null 2>&1; then userdel --remove "$user" 2>/dev/null || userdel --force --remove "$user"; fi
  dpkg-query -W -f='${Status}' kvorix 2>/dev/null | grep -q 'install ok' && apt-get purge -y -qq kvorix >/dev/null
  rm -rf "$work" "$runner"
  exit $status
}
trap cleanup EXIT

apt-get install -y -qq "./$deb" >/dev/null
dpkg --verify kvorix || fail "the installed files differ from the package's"
[ -x /usr/bin/kvorix ] || fail "no /usr/bin/kvorix"
say "installed"

useradd --create-home --shell /bin/bash "$user"
home=$(getent passwd "$user" | cut -d: -f6)
# What the user runs, where the user can read it.
cp .ci/installed-first-start.sh cmake/x11-window-manager.sh build/tests/installed_package_tests "$runner/"
chmod 755 "$runner" "$runner"/*
# The user's runtime folder, which a login would give: without it Qt makes
# /tmp/runtime-<user> and leaves it behind the removed user.
runtime="$runner/runtime"
install -d -m 700 -o "$user" "$runtime"
as_user() {
  runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin \
    LANG=C.UTF-8 XDG_RUNTIME_DIR="$runtime" "$@"
}
stamp="$work/stamp"
touch "$stamp"
as_user xvfb-run -a -s "-screen 0 1280x1024x24" bash "$runner/x11-window-manager.sh" \
  bash "$runner/installed-first-start.sh"
as_user QT_QPA_PLATFORM=offscreen "$runner/installed_package_tests"

# Nothing of the user's under /usr or /etc, nothing changed below them by the run.
written=$(find /usr /etc -xdev \( -user "$user" -o -newer "$stamp" \) -print 2>/dev/null | head -20)
[ -z "$written" ] || fail "written under /usr or /etc: $written"
dpkg --verify kvorix || fail "the installed files changed"
for folder in /usr/share/kvorix /usr/lib/*/kvorix; do
  extra=$(find "$folder" -mindepth 1 | sort | comm -23 - <(dpkg -L kvorix | sort))
  [ -z "$extra" ] || fail "files beside the package's in $folder: $extra"
done
say "first start, help page and Orvel read as $user: nothing written under /usr or /etc"

# ---- removed again ----
apt-get purge -y -qq kvorix >/dev/null
userdel --remove "$user" 2>/dev/null || userdel --force --remove "$user"
packages > "$work/packages.after"
diff -u "$work/packages.before" "$work/packages.after" || fail "the machine's packages changed"
for path in /usr/bin/kvorix /usr/share/kvorix /usr/share/applications/cz.torven.kvorix.desktop; do
  [ ! -e "$path" ] || fail "$path is still there"
done
ls -d /usr/lib/*/kvorix >/dev/null 2>&1 && fail "the libraries' folder is still there"
say "removed; the machine's packages are as they were"
