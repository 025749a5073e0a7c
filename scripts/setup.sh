#!/usr/bin/env bash
# Installs every Debian package Tolmara needs to build, test and run.
# Idempotent: packages already present are not touched, and apt is only
# contacted when something is missing. Add a package by adding one line.
set -euo pipefail

PACKAGES=(
  cmake
  g++
  make
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libcli11-dev
  nlohmann-json3-dev
  libopenmpi-dev
  openmpi-bin
  qt6-base-dev
  qt6-qpa-plugins
  libqt6opengl6-dev
  qt6-charts-dev
  qt6-svg-dev
  xvfb
  xauth
  clang
  libclang-rt-14-dev
  clang-format
  pkg-config
  libhts-dev
  bcftools
  tabix
  dpkg-dev
  help2man
  librsvg2-bin
  lintian
  desktop-file-utils
  appstream
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
