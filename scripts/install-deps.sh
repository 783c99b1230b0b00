#!/usr/bin/env bash
# Installs every Debian package that building, testing, fuzzing and benchmarking Tolva needs.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ccache
  clang libclang-rt-14-dev
  liblua5.3-dev lua5.3
  libcurl4-openssl-dev
  libsqlite3-dev
  libssl-dev
  zlib1g-dev
  nlohmann-json3-dev
  libcpp-httplib-dev
  libcli11-dev
  libutfcpp-dev
  rapidjson-dev
  libprotobuf-dev protobuf-compiler
  libpng-dev
  libsndfile1-dev
  libbox2d-dev
  libzstd-dev
  libimgui-dev
  nginx-light
  libfreetype-dev
  libsdl2-dev
  fonts-wqy-microhei fonts-dejavu-core
  xvfb xauth
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  curl
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${PACKAGES[@]}"
