#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Idempotent.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config python3 ccache
      libcurl4-openssl-dev nlohmann-json3-dev libssl-dev zlib1g-dev libpugixml-dev
      libpq-dev postgresql firebird-dev firebird3.0-server firebird3.0-utils
      libcpp-httplib-dev libgtest-dev googletest libsystemd-dev
      qt6-base-dev qt6-translations-l10n libxlsxwriter-dev xvfb xauth fonts-dejavu-core
      php-cli php-soap libxml2-utils ca-certificates
      clang-14 libclang-rt-14-dev libzip-dev libexpat1-dev libfreexl-dev dbus-daemon systemd poppler-utils)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
