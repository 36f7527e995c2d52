#!/usr/bin/env bash
# Installs what the typography benchmark needs besides scripts/setup.sh's
# packages: pdflatex (large, so never part of the tests' setup) and
# poppler's pdftoppm. Idempotent; uses sudo when not root.
set -euo pipefail
packages=(texlive-latex-base poppler-utils groff ghostscript imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
