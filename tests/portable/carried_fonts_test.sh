#!/usr/bin/env bash
# Fonts travel with the book: carried_fonts_test.sh BOOK BARE_READER BIND RENDER
# Binds BOOK (whose styles name a face installed here), then hides every
# font from fontconfig (a scratch FONTCONFIG_FILE naming an empty folder) and
# draws the same views of the bound reader: the spaces and the page numbers
# (drawn with the book's fonts) must come out exactly as with the fonts
# installed. The book file itself, drawn without the fonts, must come out
# differently, or the test would show nothing.
set -euo pipefail
book=$1 reader=$2 bind=$3 render=$4
work=$(mktemp -d /tmp/ql-fonts-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$bind" "$book" -o "$work/bound" --reader "$reader" 2>"$work/bind.txt"
if grep -q "warning" "$work/bind.txt"; then
  echo "binding warned:"; cat "$work/bind.txt"; exit 1
fi

mkdir -p "$work/no-fonts" "$work/cache"
cat >"$work/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$work/no-fonts</dir>
  <cachedir>$work/cache</cachedir>
</fontconfig>
CONF

# The contents spread (page references and the spaces of justified text)
# and a spread of running text.
status=0
for page in 1 4; do
  XDG_CONFIG_HOME="$work/settings" "$render" "$book" --page "$page" -o "$work/installed-$page.png" >/dev/null
  FONTCONFIG_FILE="$work/fonts.conf" XDG_CONFIG_HOME="$work/settings" \
    "$render" "$work/bound" --page "$page" -o "$work/carried-$page.png" >/dev/null
  FONTCONFIG_FILE="$work/fonts.conf" XDG_CONFIG_HOME="$work/settings" \
    "$render" "$book" --page "$page" -o "$work/hidden-$page.png" >/dev/null
  if cmp -s "$work/installed-$page.png" "$work/carried-$page.png"; then
    echo "page $page: the bound reader draws as with the fonts installed"
  else
    echo "page $page: the bound reader draws differently without the installed fonts"
    status=1
  fi
  if cmp -s "$work/installed-$page.png" "$work/hidden-$page.png"; then
    echo "page $page: the book draws the same without its fonts: the test shows nothing"
    status=1
  fi
done
exit $status
