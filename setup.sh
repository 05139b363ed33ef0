#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Safe to run again; needs root (or sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-ibase libgl-dev libxcb1-dev
  qt6-translations-l10n
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-dev zlib1g-dev libsodium-dev gettext
  firebird3.0-server firebird-dev
  libcurl4-openssl-dev libgmime-3.0-dev dovecot-core dovecot-pop3d openssl
  fp-compiler liblua5.4-dev
  xvfb xauth xdotool x11-utils openbox
  qt6-charts-dev libqt6opengl6-dev libzint-dev poppler-utils
  libxlsxwriter-dev libminizip-dev fonts-dejavu-core fonts-liberation2
  # The exports read back by readers of their own.
  python3-openpyxl python3-odf
  # The Czech locale, under which the tests of exports, reports, lists and
  # scripts run a second time (below, and test.sh).
  locales
  # The benchmarks' peer for packing on every core.
  pigz
  # The package: its icons, help pages and checks, and what it depends on or
  # recommends, so that installing it takes nothing new.
  librsvg2-bin python3-markdown man-db gzip dpkg-dev lintian desktop-file-utils appstream
  qt6-qpa-plugins libqt6sql6-sqlite libfbclient2 libzint2.11 libxlsxwriter4 libminizip1 xdg-utils
)
# LibreOffice for the benchmark of opening exported lists (browsers_export_open_bench),
# which CI does not run: only when asked.
if [ "${KVORIX_SETUP_BENCHMARKS:-0}" = 1 ]; then
  packages+=(libreoffice-writer-nogui libreoffice-calc-nogui python3-uno)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # The Firebird server must not ask for a password during installation.
  echo "firebird3.0-server shared/firebird/enabled boolean true" | $SUDO debconf-set-selections || true
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# cs_CZ.UTF-8 generated once: enabled in /etc/locale.gen, kept there for the
# next generation of the system's locales.
if ! locale -a 2>/dev/null | grep -qix 'cs_CZ\.utf-\?8'; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  if grep -q '^# *cs_CZ\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    $SUDO sed -i 's/^# *\(cs_CZ\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  elif ! grep -q '^cs_CZ\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'cs_CZ.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen >/dev/null
fi
