#!/usr/bin/env bash
# Installs whatever the build and the tests need and is not on this machine yet.
# Idempotent and quiet when everything is present. Uses sudo when not root.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libbz2-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-liberation
  libsqlite3-dev libpng-dev zlib1g-dev
  libcairo2-dev libcups2-dev cups cups-client cups-bsd cups-filters printer-driver-cups-pdf mupdf-tools
  groff ghostscript python3
  xvfb xdotool x11-utils x11-apps imagemagick
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# cupsd may be started by the package; the tests start their own private one.
