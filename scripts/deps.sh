#!/usr/bin/env bash
# Installs the Debian packages the project needs (safe to run again).
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev libmariadb-dev mariadb-server mariadb-client libzip-dev zip unzip
  libpugixml-dev libcurl4-openssl-dev libssl-dev libxmlsec1-dev libgtest-dev libgmock-dev
  fonts-liberation xvfb xauth procps ccache locales)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
