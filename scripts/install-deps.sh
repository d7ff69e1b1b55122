#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the runtime need.
# Quick when everything is already there.
set -euo pipefail

PKGS=(g++ cmake make pkg-config libcpp-httplib-dev libmariadb-dev libhiredis-dev
  libxlsxwriter-dev libzip-dev zipcmp zipmerge ziptool libpugixml-dev libexpat1-dev
  libyaml-cpp-dev nlohmann-json3-dev libjwt-dev libssl-dev libgd-dev fonts-dejavu-core uuid-dev
  libcrypt-dev libcurl4-openssl-dev libspdlog-dev libfmt-dev libboost-dev libgtest-dev
  libgmock-dev mariadb-server mariadb-client redis-server wrk python3-openpyxl
  ca-certificates curl openssl)
if [ "${WITH_BROWSER:-0}" = 1 ]; then
  PKGS+=(chromium fonts-wqy-microhei)
  # A Node.js that is already there (possibly not Debian's, whose package conflicts with npm)
  # is kept.
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then PKGS+=(nodejs npm); fi
fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
