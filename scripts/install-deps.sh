#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tarnview and
# Duruduz need. Quick no-op when everything is already present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache clang lld clang-format libclang-rt-14-dev pkg-config
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev
  # codecs, crypto, compression used by benchmarks
  libgif-dev libjpeg62-turbo-dev libssl-dev zlib1g-dev liblz4-dev
  # database
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql libsqlite3-dev sqlite3
  postgresql postgresql-client
  # word-processor documents, and programs we did not write that read them back in tests
  libzip-dev libpugixml-dev python3-docx libreoffice-writer-nogui
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # fonts with the metrics books name, and reading printed output back
  fonts-dejavu-core fonts-liberation2 poppler-utils
  # file-type icons of the chapter views when no desktop session names an icon theme
  adwaita-icon-theme
  # a vCard client we did not write, reading the mail client's contacts folder in tests
  khard
  # freedesktop menu entries, MIME types and default applications written by "/INIT",
  # and the programs we did not write that read them back in tests
  desktop-file-utils xdg-utils shared-mime-info libfile-mimeinfo-perl
  # the desktop scenarios: a virtual X display, a window manager, real input events,
  # window facts, the clipboard as another program reads it, and screenshots
  xvfb openbox xdotool x11-utils xclip imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1 || ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
