#!/usr/bin/env bash
# Installs the Debian packages the project needs, and those named as arguments (safe to run again).
set -euo pipefail
pkgs=("$@" build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev libmariadb-dev mariadb-server mariadb-client libzip-dev zip unzip
  libpugixml-dev zlib1g-dev libcurl4-openssl-dev libssl-dev libxmlsec1-dev libgtest-dev libgmock-dev libdeflate-dev
  fonts-liberation xvfb xauth procps ccache locales qt6-translations-l10n time
  dpkg-dev file desktop-file-utils man-db openssl xmlsec1 libxml2-utils python3-aiosmtpd)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The tests run once more under a decimal-comma locale.
if ! locale -a 2>/dev/null | grep -qix 'pt_BR\.utf-\?8'; then
  $sudo localedef -i pt_BR -c -f UTF-8 pt_BR.UTF-8 || true # -c: warnings alone give a nonzero status
  locale -a | grep -qix 'pt_BR\.utf-\?8' || { echo "could not generate the pt_BR.UTF-8 locale" >&2; exit 1; }
fi
