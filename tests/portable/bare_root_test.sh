#!/usr/bin/env bash
# The bound reader in throwaway root directories (chroot; the tests run as
# root), to show what it needs from the machine it is sent to:
#
#   bare_root_test.sh window READER RENDER DRIVE
#     a root with the reader, the C library's files and the X11 client
#     libraries' files copied from this machine, nothing else (no fonts, no
#     fontconfig, no SDL): under a private Xvfb, whose abstract socket
#     reaches into the root, the reader's window appears and a screenshot of
#     it equals quillet-render's picture of the same view, pixel for pixel;
#     when the X server then goes away, the reader ends with status 0; with
#     libXext hidden it names that library as the reason it has no window.
#   bare_root_test.sh nodisplay READER
#     a root with the reader and the C library alone: with a display named
#     and with none, the reader ends with status 1 within a few seconds,
#     says "cannot open a window: ..." on one line of standard error, and
#     leaves its settings folder empty.
#   bare_root_test.sh noegl READER
#     a root with the reader, the C library and the Wayland client libraries
#     but no EGL, under a Wayland compositor: the reader names libEGL as the
#     reason it has no window.
# Exit status 77 (skipped) when not root or a tool is missing.
set -euo pipefail
mode=$1 reader=$2

skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root for chroot"
chroot=$(command -v chroot) || skip "no chroot"
"$chroot" / true 2>/dev/null || skip "chroot is not permitted here"

libraries=$(ldconfig -p)  # this machine's shared libraries
work=$(mktemp -d /tmp/ql-root-XXXXXX)
xvfb_pid=""
weston_pid=""
passed_over=()  # servers that could not serve the root, kept till the end
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null || true
  for p in "${passed_over[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "${KEEP_ROOT:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
root="$work/root"

# copy_lib FILE: the file into the root at its own path, with the link that
# names it (the soname) kept as a link.
copy_lib() {
  local f=$1 real
  real=$(readlink -f "$f")
  mkdir -p "$root$(dirname "$real")" "$root$(dirname "$f")"
  [ -e "$root$real" ] || cp "$real" "$root$real"
  [ "$f" = "$real" ] || [ -e "$root$f" ] || ln -s "$real" "$root$f"
}

# copy_sonames SONAME...: this machine's files of those libraries into the
# root, with the libraries they need.
copy_sonames() {
  local so path dep
  for so in "$@"; do
    path=$(awk -v so="$so" '$1 == so && /x86-64/ {print $NF}' <<<"$libraries" | head -n 1)
    [ -n "$path" ] || continue
    copy_lib "$path"
    while read -r dep; do copy_lib "$dep"; done < <(ldd "$path" | awk '/=> \// {print $3}')
  done
}

# The C library's files: the loader, libc, libm and the stubs of the
# libraries that live inside libc now.
libc_files() {
  local dir
  dir=$(dirname "$(readlink -f "$(awk '/libc\.so\.6 .*x86-64/ {print $NF}' <<<"$libraries" | head -n 1)")")
  for name in ld-linux-x86-64.so.2 libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 librt.so.1; do
    [ -e "$dir/$name" ] && copy_lib "$dir/$name"
  done
  mkdir -p "$root/lib64"
  copy_lib /lib64/ld-linux-x86-64.so.2
}

make_root() {
  rm -rf "$root"
  mkdir -p "$root/bin" "$root/tmp" "$root/settings"
  cp "$reader" "$root/bin/quillet"
  libc_files
}

# holds_abstract_socket PID NUMBER: whether process PID holds the abstract
# socket of X display NUMBER (its inode among the process's sockets).
holds_abstract_socket() {
  local inodes
  inodes=$(ls -l "/proc/$1/fd" 2>/dev/null | sed -n 's/.*socket:\[\([0-9]*\)\].*/\1/p')
  [ -n "$inodes" ] || return 1
  awk -v name="@/tmp/.X11-unix/X$2" '$8 == name {print $7}' /proc/net/unix | grep -qxF "$inodes"
}

shot_equals_render() {
  local render=$3 drive=$4
  command -v Xvfb >/dev/null || skip "no Xvfb"
  command -v xdotool >/dev/null || skip "no xdotool"
  command -v import >/dev/null || skip "no ImageMagick"
  command -v xdpyinfo >/dev/null || skip "no xdpyinfo"
  make_root
  # The X11 client libraries SDL loads, and what they need, from this machine.
  copy_sonames libX11.so.6 libX11-xcb.so.1 libxcb.so.1 libXext.so.6 libXcursor.so.1 libXi.so.6 \
               libXrandr.so.2 libXss.so.1 libXfixes.so.3 libXrender.so.1 libXinerama.so.1 \
               libXxf86vm.so.1 libXau.so.6 libXdmcp.so.6

  # A private X server (-noreset, as scripts/test.sh starts its own: the
  # probe below would otherwise leave it resetting as the reader connects):
  # on display QUILLET_ROOT_TEST_DISPLAY when that is
  # set, else on the first number the server itself finds free (-displayfd:
  # it takes a number only where it can listen).
  local number="" fifo="$work/displayfd"
  mkfifo "$fifo"
  if [ -n "${QUILLET_ROOT_TEST_DISPLAY:-}" ]; then
    Xvfb ":$QUILLET_ROOT_TEST_DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      DISPLAY=":$QUILLET_ROOT_TEST_DISPLAY" xdpyinfo >/dev/null 2>&1 && { number=$QUILLET_ROOT_TEST_DISPLAY; break; }
      sleep 0.1
    done
  else
    # A client in the root reaches the server only by its abstract socket.
    # A server that took a number whose lock file was gone while another
    # server still held that socket (seen on a busy test machine) listens on
    # the file socket alone: it is passed over, kept running so that the
    # next one takes a higher number.
    for _ in 1 2 3 4 5; do
      Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$fifo" >/dev/null 2>&1 &
      xvfb_pid=$!
      read -r -t 10 number <"$fifo" || number=""
      [ -n "$number" ] && holds_abstract_socket "$xvfb_pid" "$number" && break
      passed_over+=("$xvfb_pid")
      number=""
    done
  fi
  [ -n "$number" ] || { echo "no private X server could be started"; exit 1; }
  export DISPLAY=":$number"

  # Without libXext (a root with libX11 alone) the reader names the library
  # it misses, not a display that cannot be opened.
  local xext
  xext=$(readlink -f "$(awk '$1 == "libXext.so.6" && /x86-64/ {print $NF}' <<<"$libraries" | head -n 1)")
  mv "$root$xext" "$root$xext.hidden"
  local missing_status=0
  env -i DISPLAY="$DISPLAY" XDG_CONFIG_HOME=/settings HOME=/tmp timeout 10 "$chroot" "$root" /bin/quillet \
    >"$work/out.txt" 2>&1 || missing_status=$?
  mv "$root$xext.hidden" "$root$xext"
  echo "without libXext: status $missing_status: $(cat "$work/out.txt")"
  [ "$missing_status" -eq 1 ] &&
    [ "$(cat "$work/out.txt")" = "cannot open a window: the X11 client library libXext.so.6 is not installed (DISPLAY is $DISPLAY)" ] ||
    { echo "expected the missing library named"; exit 1; }

  # The first start's greeting would cover the page: spend it beforehand,
  # with the headless twin, in the settings folder the reader will use, and
  # leave the book at its first spread (text, spaces drawn with the book's
  # fonts, page numbers), where the reader will start.
  local settings="$root/settings"
  printf 'key Enter\nwait 500\nkey Enter\nwait 500\nstate\n' >"$work/turn.txt"
  XDG_CONFIG_HOME="$settings" "$drive" "$reader" "$work/turn.txt" >"$work/state.txt"
  local page
  page=$(sed -n 's/^page=\([0-9]*\).*/\1/p' "$work/state.txt")
  [ "${page:-0}" -gt 0 ] || { echo "the headless run did not turn the page"; cat "$work/state.txt"; exit 1; }
  [ -f "$settings/quillet/settings.db" ] || { echo "the greeting was not stored"; exit 1; }

  # The information window shows while the book loads (390 x 158, as every
  # message window); the reader's own window comes after it. Both carry the
  # book's class (quillet-book-ID, as its desktop entry names it). A reader that
  # could not reach a server the test itself reaches is started again, up
  # to three times in all (seen once on a busy test machine): a reader
  # that cannot reach it from the root at all still fails every time.
  local window="" w pid attempt
  for attempt in 1 2 3; do
    env -i DISPLAY="$DISPLAY" XDG_CONFIG_HOME=/settings HOME=/tmp "$chroot" "$root" /bin/quillet \
      >"$work/out.txt" 2>&1 &
    pid=$!
    for _ in $(seq 150); do
      for w in $(xdotool search --onlyvisible --class "^quillet-book-" 2>/dev/null || true); do
        eval "$(xdotool getwindowgeometry --shell "$w")"
        [ "${WIDTH}x${HEIGHT}" != 390x158 ] && window=$w
      done
      [ -n "$window" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null && break  # still running, no window: told below
    wait "$pid" 2>/dev/null || true
    if [ "$attempt" -lt 3 ] && grep -q "^cannot open a window: the X11 display cannot be opened" "$work/out.txt" &&
       xdpyinfo >/dev/null 2>&1; then
      echo "attempt $attempt: $(cat "$work/out.txt"); starting it again"
      continue
    fi
    echo "the reader ended:"; cat "$work/out.txt"; exit 1
  done
  [ -n "$window" ] || { echo "no reader window appeared"; cat "$work/out.txt"; exit 1; }
  sleep 1  # the first paint
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -depth 8 "rgb:$work/shot.rgb"
  # The X server goes away under the running reader: it ends within a few
  # seconds with status 0 (the session's end: the page is stored), saying
  # so, neither hanging nor crashing.
  kill "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  local ended=0 status=0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || { ended=1; break; }
    sleep 0.1
  done
  if [ "$ended" -eq 0 ]; then
    kill -9 "$pid" 2>/dev/null || true
    echo "the reader did not end after its X server went away"
    exit 1
  fi
  wait "$pid" || status=$?
  echo "after the X server went away the reader ended with status $status"
  [ "$status" -eq 0 ] || { cat "$work/out.txt"; exit 1; }
  grep -q "connection to the X server is lost" "$work/out.txt" || { cat "$work/out.txt"; exit 1; }

  "$render" "$reader" --page "$page" -o "$work/view.png" >/dev/null
  convert "$work/view.png" -depth 8 "rgb:$work/view.rgb"
  local size
  size=$(identify -format '%wx%h' "$work/view.png")
  echo "window ${WIDTH}x${HEIGHT} at ${X},${Y}; rendering of page $page $size"
  [ "${WIDTH}x${HEIGHT}" = "$size" ] || { echo "the window is not the rendering's size"; exit 1; }
  if ! cmp -s "$work/shot.rgb" "$work/view.rgb"; then
    local differ
    differ=$(compare -metric AE -size "$size" -depth 8 "rgb:$work/shot.rgb" "rgb:$work/view.rgb" null: 2>&1 || true)
    echo "the window's pixels differ from the rendering in $differ pixels"
    exit 1
  fi
  echo "the window in the bare root shows the rendering pixel for pixel"
}

says_no_display() {
  make_root
  local case display status line
  for case in named unset; do
    display=""
    [ "$case" = named ] && display=":${NO_DISPLAY_NUMBER:-0}"
    status=0
    local start=$SECONDS
    env -i ${display:+DISPLAY=$display} XDG_CONFIG_HOME=/settings HOME=/tmp \
      timeout 10 "$chroot" "$root" /bin/quillet >"$work/out.txt" 2>"$work/err.txt" || status=$?
    echo "display $case: status $status after $((SECONDS - start)) s: $(cat "$work/err.txt")"
    [ "$status" -eq 1 ] || { echo "expected status 1"; exit 1; }
    [ $((SECONDS - start)) -le 5 ] || { echo "took too long"; exit 1; }
    [ "$(wc -l <"$work/err.txt")" -eq 1 ] || { echo "expected one line on standard error"; exit 1; }
    line=$(cat "$work/err.txt")
    case "$line" in "cannot open a window: "*) ;; *) echo "unexpected line"; exit 1 ;; esac
    if [ "$case" = unset ] &&
       [ "$line" != "cannot open a window: no X11 or Wayland display (DISPLAY and WAYLAND_DISPLAY are unset)" ]; then
      echo "unexpected line"; exit 1
    fi
    [ ! -s "$work/out.txt" ] || { echo "wrote to standard output"; exit 1; }
    [ -z "$(ls -A "$root/settings")" ] || { echo "the settings folder is not empty:"; ls -laR "$root/settings"; exit 1; }
  done
}

# A root with the Wayland client libraries but no EGL, under a compositor
# whose socket lies inside the root: the reader cannot draw on a Wayland
# window there and names the library it misses.
says_no_egl() {
  command -v weston >/dev/null || skip "no weston"
  make_root
  copy_sonames libwayland-client.so.0 libwayland-egl.so.1 libwayland-cursor.so.0 libxkbcommon.so.0
  local runtime="$root/run/user" status=0
  mkdir -p "$runtime"
  chmod 700 "$runtime"
  XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket=wayland-root --idle-time=0 \
    >/dev/null 2>&1 &
  weston_pid=$!
  for _ in $(seq 50); do [ -S "$runtime/wayland-root" ] && break; sleep 0.1; done
  [ -S "$runtime/wayland-root" ] || { echo "weston did not start"; exit 1; }
  env -i WAYLAND_DISPLAY=wayland-root XDG_RUNTIME_DIR=/run/user XDG_CONFIG_HOME=/settings HOME=/tmp \
    timeout 10 "$chroot" "$root" /bin/quillet >"$work/out.txt" 2>&1 || status=$?
  echo "without EGL: status $status: $(cat "$work/out.txt")"
  [ "$status" -eq 1 ] &&
    [ "$(cat "$work/out.txt")" = "cannot open a window: the Wayland window cannot be drawn on: the graphics library libEGL.so.1 is not installed (WAYLAND_DISPLAY is wayland-root)" ] ||
    { echo "expected the missing library named"; exit 1; }
}

case "$mode" in
  window) shot_equals_render "$@" ;;
  nodisplay) says_no_display ;;
  noegl) says_no_egl ;;
  *) echo "usage: bare_root_test.sh window READER RENDER DRIVE | nodisplay READER | noegl READER"; exit 2 ;;
esac
