#!/usr/bin/env bash
# Cross-builds the libraries the Windows reader links (bzip2 and FreeType)
# from Debian's source packages and installs them as static archives under
# PREFIX: scripts/windows-deps.sh PREFIX
#
# The source versions follow the installed Linux development packages, so
# that the Windows reader decodes and draws with the very code the Linux
# reader and the headless tools use (same pixels for the same fonts).
# FreeType is built without its optional helpers (zlib, bzip2, PNG, brotli,
# HarfBuzz): the reader draws plain outline fonts only.
#
# Cached: a second run with the same versions and options returns at once
# (a stamp, as scripts/sdl-static.sh keeps for SDL2). `apt-get source`
# needs the deb-src line that scripts/setup.sh adds.
set -euo pipefail
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
work="$prefix.work"
here=$(cd "$(dirname "$0")" && pwd)
toolchain="$here/../cmake/mingw-w64-x86_64.cmake"
host=x86_64-w64-mingw32
cc=$host-gcc-posix

freetype_options=(
  -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_INSTALL_LIBDIR=lib
  -DBUILD_SHARED_LIBS=OFF
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
)
bzip2_version=$(dpkg-query -W -f='${Version}' libbz2-dev 2>/dev/null || true)
freetype_version=$(dpkg-query -W -f='${Version}' libfreetype-dev 2>/dev/null || true)
stamp="$prefix/.built"
want="bzip2 ${bzip2_version:-unknown} freetype ${freetype_version:-unknown} compiler $($cc -dumpfullversion) options $(printf '%s ' "${freetype_options[@]}" | sed "s|$prefix|PREFIX|g; s|$toolchain|TOOLCHAIN|g")"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && [ -f "$prefix/lib/libbz2.a" ] &&
   [ -f "$prefix/lib/libfreetype.a" ]; then
  exit 0
fi

start=$(date +%s)
rm -rf "$work" && mkdir -p "$work"
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8  # a shared machine's fair share

# fetch PACKAGE VERSION: the unpacked source folder of the package.
fetch() {
  local pkg=$1 version=$2
  (cd "$work" && apt-get source -qq "$pkg${version:+=$version}" >/dev/null 2>"$work/fetch-$pkg.log") || {
    cat "$work/fetch-$pkg.log" >&2
    echo "windows-deps.sh: apt-get source $pkg failed (is there a deb-src line? scripts/setup.sh adds one)" >&2
    exit 1
  }
  find "$work" -maxdepth 1 -mindepth 1 -type d -name "$pkg-*" | head -n 1
}

# bzip2: its Makefile builds the library from six C files; only the archive.
src=$(fetch bzip2 "$bzip2_version")
make -C "$src" -j"$jobs" libbz2.a CC="$cc" AR=$host-ar RANLIB=$host-ranlib \
  CFLAGS="-O2 -D_FILE_OFFSET_BITS=64" >"$work/bzip2.log" 2>&1 || { tail -n 40 "$work/bzip2.log" >&2; exit 1; }
rm -rf "$prefix/lib" "$prefix/include"
mkdir -p "$prefix/lib" "$prefix/include"
cp "$src/libbz2.a" "$prefix/lib/"
cp "$src/bzlib.h" "$prefix/include/"

src=$(fetch freetype "$freetype_version")
cmake -S "$src" -B "$work/freetype" "${freetype_options[@]}" >"$work/freetype-configure.log" 2>&1 || {
  tail -n 40 "$work/freetype-configure.log" >&2; exit 1; }
cmake --build "$work/freetype" -j"$jobs" >"$work/freetype.log" 2>&1 || { tail -n 40 "$work/freetype.log" >&2; exit 1; }
cmake --install "$work/freetype" >/dev/null

echo "$want" >"$stamp"
rm -rf "$work"
echo "windows-deps.sh: bzip2 ${bzip2_version} and FreeType ${freetype_version} cross-built in $(( $(date +%s) - start )) s into $prefix" >&2
