#!/usr/bin/env bash
# The packaging checks run by the tests: scripts/check_packaging.sh CHECK
# SOURCE_DIR BUILD_DIR, CHECK one of
#   desktop     the desktop entry passes desktop-file-validate
#   metainfo    the AppStream metadata passes appstreamcli validate
#   man         each manual page renders with man -l without a warning and
#               lists every option its program's --help names; the page of
#               the book-source language quillet-book(5) renders and names
#               every header key of the README
#   icons       every raster icon has its folder's size, and the SVG drawn
#               at 512 pixels matches the 512 pixel icon
#   completion  the bash completion offers options and files
#   deb         cpack -G DEB makes a package that installs into a scratch
#               root (dpkg --root), whose reader runs and carries its book,
#               whose dependencies apt can resolve, and that dpkg -r removes
#               leaving no file behind; lintian finds no error and no warning
#               in it (informational tags and the overrides of
#               packaging/quillet.lintian-overrides aside)
set -euo pipefail
check=$1 src=$2 build=$3
version=$(sed -nE 's/^project\(Quillet VERSION ([0-9.]+).*/\1/p' "$src/CMakeLists.txt")
programs=(quillet quillet-reader quillet-make quillet-check quillet-render quillet-bind quillet-drive)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ql-packaging.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

executable_of() {
  case $1 in
    quillet|quillet-reader) echo "$build/app/quillet-reader" ;;
    quillet-drive) echo "$build/app/quillet-drive" ;;
    *) echo "$build/tools/$1" ;;
  esac
}

case $check in
  desktop)
    desktop-file-validate "$src/packaging/quillet.desktop" || fail "desktop-file-validate"
    ;;
  metainfo)
    appstreamcli validate --no-net "$build/packaging/example.quillet.Quillet.metainfo.xml" ||
      fail "appstreamcli validate"
    ;;
  man)
    for p in "${programs[@]}"; do
      page="$build/packaging/man/$p.1"
      [ -f "$page" ] || fail "no manual page $page"
      warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$scratch/$p.txt") || fail "man -l $page"
      [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
      grep -q "^NAME" "$scratch/$p.txt" || fail "$p.1 has no NAME section"
      # Every option of --help is in the page.
      for option in $("$(executable_of "$p")" --help | grep -oE '^  -[-a-z]+(, --[-a-z]+)?' | tr -d ',' ); do
        grep -qe "$option" "$scratch/$p.txt" || fail "$p.1 does not name $option"
      done
    done
    page="$build/packaging/man/quillet-book.5"
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$scratch/book.txt") || fail "man -l $page"
    [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
    for key in $(sed -n '/^### The book source/,/^### /p' "$src/README.md" | grep -oE '^\| `[a-z-]+`' | tr -d '|` '); do
      grep -qe "$key" "$scratch/book.txt" || fail "quillet-book.5 does not name the header key $key"
    done
    ;;
  icons)
    theme="$build/packaging/icons/hicolor"
    for size in 16 24 32 48 64 128 256 512; do
      png="$theme/${size}x${size}/apps/quillet.png"
      [ "$(identify -format '%w %h' "$png")" = "$size $size" ] || fail "$png is not $size pixels"
    done
    svg="$theme/scalable/apps/quillet.svg"
    rsvg-convert -w 512 -h 512 "$svg" -o "$scratch/svg.png" || fail "rsvg-convert $svg"
    # Root mean square difference as a fraction; anti-aliasing differs a little.
    rmse=$( (compare -metric RMSE "$scratch/svg.png" "$theme/512x512/apps/quillet.png" null: 2>&1 || true) |
           sed -nE 's/.*\(([0-9.e-]+)\).*/\1/p')
    awk -v r="$rmse" 'BEGIN { exit !(r != "" && r < 0.02) }' || fail "the SVG differs from the 512 pixel icon: $rmse"
    ;;
  completion)
    file="$build/packaging/quillet.bash"
    touch "$scratch/guide.book"
    got=$(cd "$scratch" && bash -c 'source "$1"
      COMP_WORDS=(quillet-render --pa); COMP_CWORD=1; _quillet_render; echo "${COMPREPLY[*]}"
      COMP_WORDS=(quillet-make gui); COMP_CWORD=1; _quillet_make; echo "${COMPREPLY[*]}"
      COMP_WORDS=(quillet-render --page ""); COMP_CWORD=2; _quillet_render; echo "${COMPREPLY[*]}"
      COMP_WORDS=(quillet-bind x --); COMP_CWORD=2; _quillet_bind; echo "${COMPREPLY[*]}"
      complete -p quillet quillet-drive | wc -l' _ "$file")
    expected=$'--page\nguide.book\n\n--output --reader --desktop --remove-desktop --quiet --help --version\n2'
    [ "$got" = "$expected" ] || fail "completion gave"$'\n'"$got"$'\n'"expected"$'\n'"$expected"
    ;;
  deb)
    (cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
      { cat "$scratch/cpack.log"; fail "cpack -G DEB"; }
    deb=$(ls "$scratch"/out/quillet_"$version"_*.deb)
    listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for f in ./usr/bin/quillet ./usr/bin/quillet-reader ./usr/share/applications/quillet.desktop \
             ./usr/share/metainfo/example.quillet.Quillet.metainfo.xml \
             ./usr/share/icons/hicolor/scalable/apps/quillet.svg \
             ./usr/share/icons/hicolor/16x16/apps/quillet.png ./usr/share/icons/hicolor/512x512/apps/quillet.png \
             ./usr/share/bash-completion/completions/quillet-make ./usr/share/man/man5/quillet-book.5.gz \
             ./usr/share/doc/quillet/copyright ./usr/share/doc/quillet/changelog.gz; do
      grep -qx -- "$f" <<<"$listing" || fail "the package lacks $f"
    done
    for p in "${programs[@]}"; do
      grep -qx -- "./usr/bin/$p" <<<"$listing" || fail "the package lacks ./usr/bin/$p"
      grep -qx -- "./usr/share/man/man1/$p.1.gz" <<<"$listing" || fail "the package lacks the page $p.1.gz"
    done
    # No error, no warning; informational tags are listed in the log.
    command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
    lintian --tag-display-limit 0 --display-info "$deb" >"$scratch/lintian.log" 2>&1 || true
    grep -E '^[IPX]: ' "$scratch/lintian.log" | sort | uniq -c || true
    if grep -Eq '^[EW]: ' "$scratch/lintian.log"; then
      cat "$scratch/lintian.log"; fail "lintian reports errors or warnings"
    fi
    grep -q "libc6" <<<"$(dpkg-deb -f "$deb" Depends)" || fail "no dependencies computed"
    # apt resolves its dependencies from the archive (simulated: nothing is installed).
    apt-get install -s -qq "$deb" >"$scratch/apt.log" 2>&1 || { cat "$scratch/apt.log"; fail "apt-get install -s"; }
    # Into a scratch root: dpkg's own database there, dependencies not looked for.
    root="$scratch/root"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    touch "$root/var/lib/dpkg/status"
    dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
      { cat "$scratch/dpkg.log"; fail "dpkg --root -i"; }
    dpkg --root="$root" -L quillet | grep -qx /usr/bin/quillet || fail "dpkg -L does not list /usr/bin/quillet"
    [ "$("$root/usr/bin/quillet" --version)" = "quillet $version" ] || fail "the installed reader does not run"
    "$root/usr/bin/quillet-check" "$root/usr/bin/quillet" >/dev/null || fail "the installed reader lost its book"
    dpkg --root="$root" --force-not-root -r quillet >"$scratch/dpkg.log" 2>&1 ||
      { cat "$scratch/dpkg.log"; fail "dpkg --root -r"; }
    left=$(find "$root" -path "$root/var" -prune -o -type f -print)
    [ -z "$left" ] || fail "files left after removal: $left"
    ;;
  *) fail "unknown check $check" ;;
esac
echo "packaging check $check: passed"
