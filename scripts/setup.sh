#!/usr/bin/env bash
# Installs every Debian package that the build and the tests need. Safe to run again:
# it asks apt only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libzip-dev zip unzip
  libpcre2-dev
  libssl-dev libengine-gost-openssl
  uuid-dev
  libpango1.0-dev libcairo2-dev libfontconfig1-dev libfreetype-dev fonts-dejavu-core
  libjpeg-dev libpng-dev
  libsqlite3-dev sqlite3 libicu-dev
  libxml2-dev libxml2-utils
  libgdal-dev gdal-bin libgeos-dev
  libcli11-dev
  qt6-base-dev   # the windows on a screen (-DVARDEL_WITH_QT=OFF builds without them)
  xvfb xauth     # a virtual screen for the desktop program in tests (scripts/gui-xvfb.sh)
  libreoffice-writer-nogui poppler-utils   # PDF of the printed documents; the tests read the PDF back
  clang libclang-rt-14-dev   # the fuzz build (scripts/fuzz.sh): clang with libFuzzer and the sanitizers
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
