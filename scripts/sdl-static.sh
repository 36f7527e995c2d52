#!/usr/bin/env bash
# Builds SDL2 as a static library from Debian's source package and installs it
# under PREFIX: scripts/sdl-static.sh PREFIX
#
# The portable reader links this library instead of the system's shared SDL2,
# so that the bound executable names no SDL, sound or window-system library in
# its dynamic section. The window systems are loaded by their sonames at run
# time (X11 or Wayland, whichever has a display). A Wayland window gets its
# pixels only through SDL's GLES renderer, so OpenGL ES is on: SDL loads EGL
# and GLES by their sonames too, and the build needs only their headers.
# Everything the reader never uses (sound, game controllers, haptics,
# sensors, HID devices, desktop OpenGL, Vulkan, KMS/DRM, input-method buses)
# is switched off.
#
# Cached: a second run with the same source version and options returns at
# once. The source package comes through `apt-get source`, which needs the
# deb-src line that scripts/setup.sh adds.
set -euo pipefail
prefix=$(mkdir -p "$1" && cd "$1" && pwd)
work="$prefix.work"

options=(
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_INSTALL_LIBDIR=lib
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_STATIC_PIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
  -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF
  -DSDL_POWER=OFF
  -DSDL_OPENGL=OFF -DSDL_OPENGLES=ON -DSDL_VULKAN=OFF -DSDL_KMSDRM=OFF -DSDL_DIRECTFB=OFF
  -DSDL_RPI=OFF -DSDL_VIVANTE=OFF -DSDL_OFFSCREEN=OFF
  -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_FCITX=OFF -DSDL_LIBUDEV=OFF -DSDL_LIBSAMPLERATE=OFF
  -DSDL_X11=ON -DSDL_X11_SHARED=ON
  -DSDL_WAYLAND=ON -DSDL_WAYLAND_SHARED=ON -DSDL_WAYLAND_LIBDECOR=ON -DSDL_WAYLAND_LIBDECOR_SHARED=ON
  -DSDL_WAYLAND_QT_TOUCH=OFF
)
version=$(dpkg-query -W -f='${Version}' libsdl2-dev 2>/dev/null || true)
stamp="$prefix/.built"
want="source ${version:-unknown} options $(printf '%s ' "${options[@]}" | sed "s|$prefix|PREFIX|g")"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && [ -f "$prefix/lib/libSDL2.a" ]; then
  exit 0
fi

start=$(date +%s)
rm -rf "$work" && mkdir -p "$work"
# The source package's version follows the installed development package, so
# the headers the build sees match the library it links.
pkg=libsdl2
[ -n "$version" ] && pkg="libsdl2=$version"
(cd "$work" && apt-get source -qq "$pkg" >/dev/null 2>"$work/fetch.log") || {
  cat "$work/fetch.log" >&2
  echo "sdl-static.sh: apt-get source libsdl2 failed (is there a deb-src line? scripts/setup.sh adds one)" >&2
  exit 1
}
src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'libsdl2-*' | head -n 1)
cmake -S "$src" -B "$work/build" "${options[@]}" >"$work/configure.log" 2>&1 || {
  tail -n 40 "$work/configure.log" >&2; exit 1; }
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8  # a shared machine's fair share
cmake --build "$work/build" -j"$jobs" >"$work/build.log" 2>&1 || { tail -n 40 "$work/build.log" >&2; exit 1; }
rm -rf "$prefix/lib" "$prefix/include"
cmake --install "$work/build" >/dev/null
# Without the GLES 2 headers SDL quietly leaves its renderer out, and a
# Wayland window would stay blank: no stamp then, and the next run tries again.
grep -q '^#define SDL_VIDEO_RENDER_OGL_ES2 1' "$prefix/include/SDL2/SDL_config.h" || {
  echo "sdl-static.sh: SDL found no OpenGL ES 2 headers (libgles-dev and libegl-dev; scripts/setup.sh installs them)" >&2
  exit 1
}
echo "$want" >"$stamp"
rm -rf "$work"
echo "sdl-static.sh: static SDL2 ${version} built in $(( $(date +%s) - start )) s into $prefix" >&2
