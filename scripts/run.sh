#!/usr/bin/env bash
# Installs what is missing, builds, and starts the reader on its sample book:
# build/app/quillet, the portable reader with the book bound into it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DQUILLET_TESTS=OFF
exec "$root/build/app/quillet" "$@"
