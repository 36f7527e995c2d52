#!/usr/bin/env bash
# What a program asks of the machine it runs on, read from its ELF file:
#   dynamic_section_test.sh check PROGRAM [MAX_BYTES]
#     fails when the dynamic section names a library other than the C
#     library's own (libc, libm, the loader, and libdl/libpthread/librt), has
#     a run path, or any symbol needs a GLIBC_ version above 2.35 (Ubuntu
#     22.04, Debian 12, Fedora 36); with MAX_BYTES, also when the file is
#     larger.
#   dynamic_section_test.sh refuses PROGRAM
#     the check itself catches a program that needs other libraries (it must
#     fail on PROGRAM).
set -euo pipefail
mode=$1 program=$2 max=${3:-}
allowed='^(libc\.so\.6|libm\.so\.6|ld-linux-x86-64\.so\.2|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1)$'
newest_allowed=2.35

check() {
  local p=$1 status=0 needed others versions newest
  needed=$(readelf -d "$p" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  echo "$p needs: $(echo $needed)"
  others=$(grep -Ev "$allowed" <<<"$needed" || true)
  if [ -n "$others" ]; then
    echo "  libraries outside the C library: $(echo $others)"
    status=1
  fi
  if readelf -d "$p" | grep -Eq '\((RPATH|RUNPATH)\)'; then
    echo "  has a run path"
    status=1
  fi
  versions=$(readelf --version-info --wide "$p" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -u -V)
  newest=$(tail -n 1 <<<"$versions")
  echo "  newest GLIBC_ version: $newest"
  if [ "$(printf '%s\n%s\n' "$newest" "$newest_allowed" | sort -V | tail -n 1)" != "$newest_allowed" ]; then
    echo "  needs a C library newer than $newest_allowed:"
    readelf --dyn-syms --wide "$p" | grep -E 'GLIBC_2\.(3[6-9]|[4-9][0-9])' | awk '{print "   ", $NF}'
    status=1
  fi
  if [ -n "$max" ]; then
    local size
    size=$(stat -c %s "$p")
    echo "  size: $size bytes (at most $max)"
    [ "$size" -le "$max" ] || status=1
  fi
  return $status
}

case "$mode" in
  check) check "$program" ;;
  refuses)
    if check "$program" >/dev/null; then
      echo "the check passed $program, which needs other libraries"
      exit 1
    fi
    echo "the check refuses $program, as it should" ;;
  *) echo "usage: dynamic_section_test.sh check PROGRAM [MAX_BYTES] | refuses PROGRAM"; exit 2 ;;
esac
