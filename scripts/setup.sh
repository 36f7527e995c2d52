#!/usr/bin/env bash
# Installs whatever the build and the tests need and is not on this machine yet.
# Idempotent and quiet when everything is present. Uses sudo when not root.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git
  libbz2-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-liberation
  # the faces the tests draw with besides Liberation (tests/fonts/pinned.conf.in)
  fonts-dejavu-core
  libsqlite3-dev libpng-dev zlib1g-dev libbrotli-dev
  # the book compiler: shaping, bidirectional text, line breaking, hyphenation
  # (and the patterns of the languages the tests set), CommonMark with GitHub's
  # extensions; hb-shape is the tests' independent reference for shaping
  libharfbuzz-dev libfribidi-dev libunibreak-dev libthai-dev libhyphen-dev hyphen-en-us hyphen-de hyphen-pl
  libcmark-gfm-dev libcmark-gfm-extensions-dev
  libharfbuzz-bin
  # the faces of other scripts the tests of books in them set with (their own
  # font configuration names these folders; every other test is pinned to
  # Liberation)
  fonts-noto-core fonts-noto-cjk
  # the static SDL2 of the portable reader (scripts/sdl-static.sh): the
  # source client and the headers of the window systems it loads at run time
  dpkg-dev libx11-dev libxext-dev libxcursor-dev libxi-dev libxrandr-dev libxss-dev
  libxfixes-dev libxinerama-dev libxxf86vm-dev libwayland-dev libwayland-bin
  libxkbcommon-dev libegl-dev libgles-dev libdecor-0-dev
  libcairo2-dev libcups2-dev cups cups-client cups-bsd cups-filters printer-driver-cups-pdf mupdf-tools
  groff ghostscript python3
  xvfb xdotool x11-utils x11-apps imagemagick libxtst-dev openbox xdg-utils
  # the window managers the scenarios run under (xfwm4 reads its settings over
  # a session bus of its own)
  icewm fluxbox xfwm4 dbus-daemon
  # xrandr, which splits a test's screen into monitors; a Wayland compositor,
  # and the EGL and GLES that SDL draws on its windows with (Mesa's, in
  # software under the tests)
  x11-xserver-utils weston libegl1 libegl-mesa0 libgles2 libgl1-mesa-dri libwayland-egl1
  clang libclang-rt-14-dev
  appstream desktop-file-utils man-db groff-base librsvg2-bin lintian
  # the Windows reader: the cross compiler (posix threads) and its binutils,
  # and Wine to run it in the tests (scripts/windows-deps.sh builds its
  # libraries from the source packages)
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine64
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# scripts/sdl-static.sh fetches SDL2's source package with apt-get source,
# which needs a deb-src line for the release's own archive.
sources=/etc/apt/sources.list.d/quillet-src.sources
added_sources=0
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  . /etc/os-release
  # The source archive sits beside the binary one this machine already uses.
  archive=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$archive" ] || archive=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
                                  /etc/apt/sources.list 2>/dev/null || true)
  if [ -z "$archive" ]; then
    echo "setup: no Debian archive found in the apt sources to take SDL2's source package from" >&2
    exit 1
  fi
  echo "Adding the source archive of Debian ${VERSION_CODENAME} ($sources)"
  $SUDO tee "$sources" >/dev/null <<SOURCES
Types: deb-src
URIs: ${archive}
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  added_sources=1
fi

# One query for all of them: a process per package made every start slow.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
            awk '$NF == "installed" && $(NF-1) == "ok" { print $1 }' || true)
missing=()
for p in "${PACKAGES[@]}"; do
  grep -qx -- "$p" <<<"$installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  [ "$added_sources" -eq 0 ] || $SUDO apt-get update -qq
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# cupsd may be started by the package; the tests start their own private one.
