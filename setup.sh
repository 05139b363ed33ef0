#!/usr/bin/env bash
# Installs the Debian packages the project needs. Safe to run again; needs root
# (or sudo).
#
#   bash setup.sh            what building and running the program needs (run.sh)
#   bash setup.sh --package  that, and what making its Debian package needs (package.sh)
#   bash setup.sh --tests    that, and what the tests, benchmarks and the check
#                            of the package need (test.sh)
#
# The tests start private Firebird and Dovecot servers of their own on loopback
# (.ci/firebird-start.sh, .ci/dovecot-start.sh); they need only the servers'
# programs. So the Debian services of those two packages, when this run
# installs them, are neither started nor left enabled: nothing listens or
# starts at boot because of this script. Servers installed before are left as
# they were.
set -euo pipefail

profile=program
case "${1:-}" in
  "") ;;
  --package) profile=package ;;
  --tests) profile=tests ;;
  *) echo "usage: bash setup.sh [--package|--tests]" >&2; exit 2 ;;
esac

# Building and running the program.
packages=(
  build-essential cmake ninja-build ccache pkg-config lld gettext
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-ibase libgl-dev libxcb1-dev
  qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins
  libsqlite3-dev zlib1g-dev libsodium-dev
  # The Firebird client (the program opens libfbclient at its first use of a
  # Firebird database; the headers for the build). No server: a firm's server
  # is its own choice.
  firebird-dev libfbclient2
  libcurl4-openssl-dev libgmime-3.0-dev
  libzint-dev libzint2.11 libxlsxwriter-dev libxlsxwriter4 libminizip-dev libminizip1
  fonts-dejavu-core fonts-liberation2 xdg-utils
  # The icons and the help pages, made at build time.
  librsvg2-bin python3-markdown gzip
)
# Making the Debian package.
if [ "$profile" != program ]; then
  packages+=(dpkg-dev)
fi
# Servers whose Debian services this script keeps stopped and disabled.
servers=()
if [ "$profile" = tests ]; then
  packages+=(
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    # The fuzz harnesses.
    clang libclang-rt-14-dev
    # The programs of the private servers the tests start (openssl makes the
    # POP3S certificate of each run).
    firebird3.0-server dovecot-core dovecot-pop3d openssl
    # The script interpreter's differential test and the benchmark beside Lua.
    fp-compiler liblua5.4-dev
    # The journeys on a virtual X server.
    xvfb xauth xdotool x11-utils openbox
    # The exports and PDF pages read back by readers of their own, and the
    # word processor that lays out an exported document.
    poppler-utils python3-openpyxl python3-odf libreoffice-writer-nogui
    # The Czech locale, under which the tests of exports, reports, lists and
    # scripts run a second time (below, and test.sh).
    locales
    # The benchmarks' peer for packing on every core.
    pigz
    # The check of the package.
    man-db lintian desktop-file-utils appstream
  )
  servers=(firebird3.0-server dovecot-core)
  # LibreOffice for the benchmark of opening exported lists (browsers_export_open_bench),
  # which CI does not run: only when asked.
  if [ "${KVORIX_SETUP_BENCHMARKS:-0}" = 1 ]; then
    packages+=(libreoffice-writer-nogui libreoffice-calc-nogui python3-uno)
  fi
fi

SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# The systemd units and init script of each server package.
server_units() {
  case "$1" in
    firebird3.0-server) echo "firebird3.0 firebird3.0.service" ;;
    dovecot-core) echo "dovecot dovecot.service dovecot.socket" ;;
  esac
}

# Stops a service and keeps it from starting at boot, with systemd running or not.
quiet_server() {
  local init=$1; shift
  if [ -d /run/systemd/system ]; then
    $SUDO systemctl disable --now "$@" >/dev/null 2>&1 || true
  else
    local unit
    for unit in "$@"; do
      $SUDO deb-systemd-helper disable "$unit" >/dev/null 2>&1 || true
    done
    if [ -x "/etc/init.d/$init" ]; then
      $SUDO "/etc/init.d/$init" stop >/dev/null 2>&1 || true
    fi
  fi
  if [ -x "/etc/init.d/$init" ]; then
    $SUDO update-rc.d "$init" disable >/dev/null 2>&1 || true
  fi
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
# The servers this run installs: their services are quieted after the installation.
new_servers=()
for s in "${servers[@]}"; do
  installed "$s" || new_servers+=("$s")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # While the servers are installed, no service is started (the packages'
  # scripts ask policy-rc.d); one the system has already is left in place.
  own_policy=""
  if [ ${#new_servers[@]} -gt 0 ] && [ ! -e /usr/sbin/policy-rc.d ]; then
    own_policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\n# Written by the set-up of kvorix while it installs packages.\nexit 101\n' \
      | $SUDO tee "$own_policy" >/dev/null
    $SUDO chmod 755 "$own_policy"
    trap '$SUDO rm -f "$own_policy"' EXIT
  fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  for s in "${new_servers[@]}"; do
    # shellcheck disable=SC2046
    quiet_server $(server_units "$s")
  done
  if [ -n "$own_policy" ]; then
    $SUDO rm -f "$own_policy"
    trap - EXIT
  fi
fi

# cs_CZ.UTF-8 generated once: enabled in /etc/locale.gen, kept there for the
# next generation of the system's locales.
if [ "$profile" = tests ] && ! locale -a 2>/dev/null | grep -qix 'cs_CZ\.utf-\?8'; then
  if grep -q '^# *cs_CZ\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    $SUDO sed -i 's/^# *\(cs_CZ\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^cs_CZ\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'cs_CZ.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi
