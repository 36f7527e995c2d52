#!/usr/bin/env bash
# The Windows reader under Wine, on a private X server, with one fresh Wine
# prefix for the whole test run (ctest fixture):
#
#   wine_test.sh setup STATE           a private Xvfb, a fresh prefix (wineboot -i)
#                                      and a persistent wineserver, noted in STATE
#   wine_test.sh cleanup STATE         ends them and removes STATE
#   wine_test.sh imports EXE CHECK RENDER BARE
#                                      the import table names only system DLLs
#                                      every Windows 10 and 11 has; stripped size
#                                      under 10 MB; quillet-check reads its book,
#                                      and quillet-check and quillet-render read it
#                                      in a signed copy too; the bare reader BARE
#                                      is named as one with no book
#   wine_test.sh help STATE BARE       --help names the registry keys, not the
#                                      Linux settings paths
#   wine_test.sh views STATE EXE RENDER BOOK
#                                      the cover and two spreads equal
#                                      quillet-render's pictures pixel for pixel;
#                                      F4 ends it with the page in the registry,
#                                      and a restart shows that page
#   wine_test.sh signed STATE EXE RENDER BOOK
#                                      a copy with a signature's certificate table
#                                      appended (a stand-in) still shows its book
#   wine_test.sh scaled STATE EXE RENDER BOOK
#                                      with QUILLET_SCALE=2 every pixel is a 2 x 2
#                                      block: a spread equals the rendering enlarged
#   wine_test.sh greeting STATE EXE    a first start greets once and notes it in
#                                      the registry; the next start does not
#   wine_test.sh session STATE EXE     the end of the session keeps the page
#   wine_test.sh links STATE EXE       "-x", a file: URL and a bare path are refused
#                                      with the message, and no process is started
#   wine_test.sh print STATE EXE RENDER BOOK
#                                      with a print scheduler of the test's own, the
#                                      print dialog lists its PDF queue, and a
#                                      printed spread comes out as a sheet whose
#                                      dots are the spread's pixels as blocks
set -euo pipefail
mode=$1

fail() { echo "FAILED: $*" >&2; exit 1; }
reader_pid=""
# A reader left by a failed step would cover the next test's windows.
trap '[ -z "$reader_pid" ] || kill "$reader_pid" 2>/dev/null || true' EXIT
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64

use_state() {
  state=$1
  [ -f "$state/display" ] || fail "no Wine fixture in $state (the setup test did not run)"
  export DISPLAY=":$(cat "$state/display")" WINEPREFIX="$state/prefix" WINEDEBUG=-all
  # No Mono or Gecko installer dialogs for a prefix of tests.
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

reg() { "$wine" reg "$@" 2>/dev/null; }

# The text of a REG_SZ value, or empty.
reg_value() {
  { reg query "$1" /v "$2" || true; } | tr -d '\r' | awk -v n="$2" '$1 == n && $2 == "REG_SZ" { print $3 }'
}

# "KEY = PAGE" for the book key holding LastViewedPage, or empty.
stored_page() {
  { reg query 'HKCU\Software\Quillet\Books' /s || true; } | tr -d '\r' |
    awk '/^HKEY/ { key = $0 } $1 == "LastViewedPage" && $2 == "REG_SZ" { print key " = " $3; exit }'
}

# start EXE: the reader from a folder of its own (no book.bin beside it);
# pid in $reader_pid, window class in $class.
start() {
  local exe=$1
  run_dir=$(mktemp -d "$state/run-XXXXXX")
  cp "$exe" "$run_dir/Book.exe"
  class=book.exe
  (cd "$run_dir" && exec "$wine" Book.exe >"$run_dir/out" 2>"$run_dir/err") &
  reader_pid=$!
}

# The reader's shown X windows whose title matches the pattern, one a line
# (the reader's own: "* - quillet").
reader_windows() {
  local id
  for id in $(xdotool search --onlyvisible --classname "^$class\$" 2>/dev/null || true); do
    case "$(xdotool getwindowname "$id" 2>/dev/null)" in
      "Default IME") ;;
      $1) echo "$id" ;;
    esac
  done
}

# open_book EXE: starts the reader and waits for its window, in $id.
open_book() {
  start "$1"
  id=$(wait_window "* - quillet")
}

# wait_window PATTERN: the first of them, within 40 s (a prefix's first
# program takes a while).
wait_window() {
  local id
  for _ in $(seq 400); do
    id=$(reader_windows "$1" | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  import -window root "${TMPDIR:-/tmp}/ql-wine-nowindow.png" 2>/dev/null || true
  fail "no window \"$1\" appeared"
}

# Sends a key to the reader: the pointer over the window (an X server
# without window manager gives the keyboard to the window under it).
key() {
  local id=$1 k=$2
  pointer_over "$id"
  xdotool key "$k"
}

pointer_over() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))  # no control there
  sleep 0.3
}

# shot ID FILE: the window's pixels, once the pointer is off it (hidden
# controls) and the picture has stopped changing.
shot() {
  local id=$1 file=$2 previous="" same=0
  xdotool mousemove 0 0
  for _ in $(seq 60); do
    sleep 0.2
    import -window "$id" "$file.tmp.png" 2>/dev/null || continue
    local sum
    sum=$(md5sum <"$file.tmp.png")
    if [ "$sum" = "$previous" ]; then
      same=$((same + 1))
      [ "$same" -lt 3 ] || break
    else
      same=0
    fi
    previous=$sum
  done
  mv "$file.tmp.png" "$file"
}

same_pixels() {
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
  [ "$diff" = 0 ] || fail "$1 differs from $2 in $diff pixels"
}

wait_exit() {
  for _ in $(seq 100); do
    kill -0 "$reader_pid" 2>/dev/null || { wait "$reader_pid" || true; return 0; }
    sleep 0.1
  done
  fail "the reader did not end"
}

greeted() { reg add 'HKCU\Software\Quillet\Setup' /v FirstLaunch /d True /f >/dev/null; }

# A start as after the greeting, with no page remembered.
no_page_stored() {
  greeted
  reg delete 'HKCU\Software\Quillet\Books' /f >/dev/null || true
}

# shows ID PICTURE: the window shows exactly that picture.
shows() {
  local got
  got=$(mktemp "$run_dir/shot-XXXXXX.png")
  shot "$1" "$got"
  same_pixels "$got" "$2"
}

# F4 ends the reader.
end_with_f4() {
  key "$1" F4
  wait_exit
}

# start_scheduler DIR: a print scheduler of our own on DIR/cups.sock with one
# queue "Quillet-Test" (the default) writing PDF to DIR/out/Quillet-Test.pdf.
start_scheduler() {
  local dir=$1 ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
  for p in /usr/sbin/cupsd /usr/sbin/lpadmin "$ppd"; do
    [ -e "$p" ] || fail "$p is missing (scripts/setup.sh installs it)"
  done
  mkdir -p "$dir" && chmod 0755 "$dir"
  for sub in spool tmp cache state log out ppd; do mkdir -p "$dir/$sub" && chmod 0777 "$dir/$sub"; done
  cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing Off
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  cat >"$dir/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
CONF
  [ "$(id -u)" = 0 ] || printf 'User %s\nGroup %s\n' "$(id -un)" "$(id -gn)" >>"$dir/cups-files.conf"
  grep -vE '^\*(JCLBegin|JCLToPDFInterpreter|JCLEnd):' "$ppd" >"$dir/ppd/pdf.ppd"
  export CUPS_SERVER=$dir/cups.sock CUPS_SERVERROOT=$dir
  setsid /usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 </dev/null &
  echo $! >"$dir/cupsd.pid"
  for _ in $(seq 100); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
  # (lpadmin warns that driver files are deprecated: to its log.)
  /usr/sbin/lpadmin -p Quillet-Test -E -v "file://$dir/out/Quillet-Test.pdf" -P "$dir/ppd/pdf.ppd" \
    2>>"$dir/log/lpadmin" && /usr/sbin/lpadmin -d Quillet-Test 2>>"$dir/log/lpadmin" || fail "the queue could not be added: $(cat "$dir/log/error_log" 2>/dev/null)"
}

stop_scheduler() {
  local pid
  pid=$(cat "$1/cupsd.pid" 2>/dev/null || true)
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$1"
}

case "$mode" in
  setup)
    state=$2
    rm -rf "$state" && mkdir -p "$state"
    setsid Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$state/display" \
      >/dev/null 2>&1 </dev/null &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 100); do [ -s "$state/display" ] && break; sleep 0.1; done
    use_state "$state"
    start_time=$(date +%s%N)
    "$wine" wineboot -i >"$state/wineboot.log" 2>&1 || { cat "$state/wineboot.log"; fail "wineboot -i"; }
    # Kept running for the whole run: every program then starts at once.
    setsid wineserver -p >/dev/null 2>&1 </dev/null || true
    echo "prefix made in $(( ($(date +%s%N) - start_time) / 1000000 )) ms"
    ;;
  cleanup)
    state=$2
    if [ -f "$state/display" ]; then
      use_state "$state"
      wineserver -k 2>/dev/null || true
    fi
    [ -f "$state/xvfb.pid" ] && kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -rf "$state"
    ;;
  imports)
    exe=$2 check=$3
    allowed="ADVAPI32.dll COMCTL32.dll COMDLG32.dll GDI32.dll KERNEL32.dll msvcrt.dll ole32.dll
             SHELL32.dll USER32.dll WINSPOOL.DRV WS2_32.dll"
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
    [ -n "$dlls" ] || fail "no import table in $exe"
    for dll in $dlls; do
      grep -qiw -- "$dll" <<<"$allowed" || fail "$exe imports $dll, which not every Windows has"
    done
    size=$(stat -c %s "$exe")
    [ "$size" -lt 10000000 ] || fail "$exe is $size bytes, 10 MB or more"
    render=$4 bare=$5
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillet-exe-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    # Signing appends a certificate table after the book: the tools step
    # over it as the reader does.
    python3 "$(dirname "$0")/sign_stand_in.py" "$exe" "$scratch/signed.exe"
    for copy in "$exe" "$scratch/signed.exe"; do
      "$check" "$copy" >"$scratch/check.out" || fail "quillet-check refuses $copy"
      grep -q "bound into a reader" "$scratch/check.out" || fail "quillet-check finds no bound book in $copy"
    done
    "$render" "$exe" --page 1 -o "$scratch/plain.png" >/dev/null || fail "quillet-render refuses $exe"
    "$render" "$scratch/signed.exe" --page 1 -o "$scratch/signed.png" >/dev/null ||
      fail "quillet-render refuses the signed copy"
    same_pixels "$scratch/signed.png" "$scratch/plain.png"
    if "$check" "$bare" >"$scratch/bare.out" 2>&1; then fail "quillet-check takes the bare $bare"; fi
    grep -q "no book bound" "$scratch/bare.out" || fail "quillet-check on the bare reader says: $(cat "$scratch/bare.out")"
    echo "imports: $(echo $dlls); $size bytes; a signed copy reads the same"
    ;;
  views)
    use_state "$2"; exe=$3 render=$4 book=$5
    no_page_stored
    want=$(mktemp -d "$state/want-XXXXXX")
    open_book "$exe"
    for view in 0 1 3; do
      "$render" "$book" --page "$view" -o "$want/$view.png" >/dev/null
      if [ "$view" != 0 ]; then key "$id" Return; fi
      shows "$id" "$want/$view.png"
    done
    end_with_f4 "$id"
    stored=$(stored_page)
    [ "${stored##* = }" = 3 ] || fail "LastViewedPage after F4 is \"$stored\", not 3"
    open_book "$exe"
    shows "$id" "$want/3.png"
    end_with_f4 "$id"
    echo "views equal the rendering; $stored"
    ;;
  signed)
    use_state "$2"; exe=$3 render=$4 book=$5
    no_page_stored
    python3 "$(dirname "$0")/sign_stand_in.py" "$exe" "$state/signed.exe"
    "$render" "$book" --page 0 -o "$state/cover.png" >/dev/null
    open_book "$state/signed.exe"
    shows "$id" "$state/cover.png"
    end_with_f4 "$id"
    echo "a signed copy shows its book"
    ;;
  scaled)
    use_state "$2"; exe=$3 render=$4 book=$5
    no_page_stored
    "$render" "$book" --page 1 -o "$state/spread.png" >/dev/null
    convert "$state/spread.png" -scale 200% "$state/spread-x2.png"
    QUILLET_SCALE=2 open_book "$exe"
    key "$id" Return
    shows "$id" "$state/spread-x2.png"
    end_with_f4 "$id"
    echo "scaled by whole pixels"
    ;;
  greeting)
    use_state "$2"; exe=$3
    reg delete 'HKCU\Software\Quillet' /f >/dev/null || true
    start "$exe"
    message=$(wait_window "Congratulations*")
    [ "$(reg_value 'HKCU\Software\Quillet\Setup' FirstLaunch)" = True ] ||
      fail "FirstLaunch is not True while the greeting shows"
    key "$message" Return
    id=$(wait_window "* - quillet")
    end_with_f4 "$id"
    open_book "$exe"
    sleep 1
    if [ -n "$(reader_windows "Congratulations*")" ]; then
      fail "the greeting showed a second time"
    fi
    end_with_f4 "$id"
    echo "greeted once"
    ;;
  session)
    use_state "$2"; exe=$3
    no_page_stored
    open_book "$exe"
    key "$id" Return
    sleep 0.5
    # Ends the session as logging off does: WM_QUERYENDSESSION, then
    # WM_ENDSESSION, then the processes end.
    "$wine" wineboot --end-session >/dev/null 2>&1 || true
    wait_exit
    stored=$(stored_page)
    [ "${stored##* = }" = 1 ] || fail "LastViewedPage after the session ended is \"$stored\", not 1"
    echo "the page is kept when the session ends"
    ;;
  links)
    use_state "$2"; exe=$3 book=$4 bind=$5 reader=$6
    "$bind" --for windows "$book" -o "$state/links.exe" --reader "$reader" >/dev/null
    no_page_stored
    open_book "$state/links.exe"
    sleep 1  # the loading message goes first
    key "$id" Return  # from the cover to the first spread, page 1 on its left
    sleep 1
    # The programs running in this prefix (its processes carry WINEPREFIX),
    # but for the reader and Wine's own services.
    processes() {
      local p
      for p in /proc/[0-9]*; do
        { tr '\0' '\n' <"$p/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
        { tr '\0' ' ' <"$p/cmdline"; } 2>/dev/null; echo
      done | grep -iE '\.exe' |
        grep -viE '^grep |book\.exe|wineserver|winedevice|services|plugplay|explorer|svchost|rpcss|conhost|tabtip|start\.exe' |
        sort -u || true
    }
    before=$(processes)
    eval "$(xdotool getwindowgeometry --shell --prefix READER_ "$id")"
    for y in 35 71 107; do
      xdotool mousemove $((READER_X + 150)) $((READER_Y + y))
      sleep 0.3
      xdotool click 1
      # The message window ("No program could be started to open this link:").
      message=$(wait_window "Quillet")
      key "$message" Return
      for _ in $(seq 50); do [ -z "$(reader_windows Quillet)" ] && break; sleep 0.1; done
      [ -z "$(reader_windows Quillet)" ] || fail "the message for the link at y $y stayed"
    done
    after=$(processes)
    [ "$before" = "$after" ] || fail "a process was started: $(diff <(echo "$before") <(echo "$after"))"
    end_with_f4 "$id"
    echo "links refused, no process started"
    ;;
  help)
    use_state "$2"; bare=$3
    help=$("$wine" "$bare" --help 2>/dev/null | tr -d '\r')
    for key in 'HKEY_CURRENT_USER\Software\Quillet\Books\<title>\<edition>' LastViewedPage \
               'HKEY_CURRENT_USER\Software\Quillet\Setup' FirstLaunch; do
      grep -qF -- "$key" <<<"$help" || fail "--help does not name $key: $help"
    done
    if grep -qE 'XDG_|settings\.db|SIGTERM' <<<"$help"; then fail "--help names Linux places: $help"; fi
    echo "--help names the registry keys"
    ;;
  print)
    use_state "$2"; exe=$3 render=$4 book=$5
    cups=$(mktemp -d /tmp/ql-wine-cups-XXXXXX)
    trap '[ -z "$reader_pid" ] || kill "$reader_pid" 2>/dev/null || true; stop_scheduler "$cups"' EXIT
    # Wine's spooler takes the scheduler's queues as its printers when a
    # program loads it, from the scheduler CUPS_SERVER names.
    start_scheduler "$cups"
    no_page_stored
    open_book "$exe"
    key "$id" Return  # the first spread, pages 1-2
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell --prefix READER_ "$id")"
    xdotool mousemove $((READER_X + 10)) $((READER_Y + 65))  # the print button
    sleep 0.3
    xdotool click 1
    # The dialog offers the spooler's printers, the queue first as the
    # default: Enter prints there (with no printer, it would print nothing).
    dialog=$(wait_window Print)
    key "$dialog" Return
    message=$(wait_window Quillet)
    key "$message" Return
    end_with_f4 "$id"
    pdf=$cups/out/Quillet-Test.pdf
    for _ in $(seq 300); do
      [ -s "$pdf" ] && ! lpstat -o Quillet-Test 2>/dev/null | grep -q . && break
      sleep 0.1
    done
    [ -s "$pdf" ] || fail "nothing reached the queue: $(tail -n 5 "$cups/log/error_log" 2>/dev/null)"
    # Letter at the queue's 600 dpi; the picture at the printable area's
    # corner (18 points in, 36 down), each pixel 6 x 6 dots.
    mutool draw -q -r 600 -o "$state/sheet.png" "$pdf" 1 2>/dev/null
    [ "$(identify -format %wx%h "$state/sheet.png")" = 5100x6600 ] ||
      fail "the sheet is $(identify -format %wx%h "$state/sheet.png") dots, not Letter at 600 dpi"
    "$render" "$book" --page 1 -o "$state/spread.png" >/dev/null
    size=$(identify -format %wx%h "$state/spread.png")
    w=${size%x*} h=${size#*x}
    # Ghostscript joins the driver's tiles into wider pictures, which the
    # renderer steps through in fixed point: a block's edge may be a dot
    # off, so each block is read at its centre.
    convert "$state/sheet.png" -crop "$((6 * w))x$((6 * h))+150+300" +repage \
      -define sample:offset=50 -sample "$size" "$state/block-centres.png"
    same_pixels "$state/block-centres.png" "$state/spread.png"
    # And the ink is exactly that rectangle: nothing else on the sheet, and
    # the picture's outer blocks reach its edges.
    [ "$(convert "$state/sheet.png" -trim -format %wx%h%X%Y info:-)" = "$((6 * w))x$((6 * h))+150+300" ] ||
      fail "the ink on the sheet is $(convert "$state/sheet.png" -trim -format %wx%h%X%Y info:-)"
    echo "printed through Wine's spooler to the scheduler's PDF queue: $size pixels as 6 x 6 dots, every block right at its centre"
    ;;
  *) fail "unknown mode $mode" ;;
esac
