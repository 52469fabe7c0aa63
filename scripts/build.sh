#!/usr/bin/env bash
# Installs what is missing, lays out runtime/ and builds. Usage: build.sh [BUILD_DIR] [cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true

bash "$root/scripts/install-deps.sh"

# The spelling dictionary is read from runtime/hunspell beside the data; it comes from Debian's hunspell-cs.
mkdir -p "$root/runtime/hunspell"
for ext in aff dic; do
  src=$(readlink -f "/usr/share/hunspell/cs_CZ.$ext")
  cmp -s "$src" "$root/runtime/hunspell/cs_CZ.$ext" || cp "$src" "$root/runtime/hunspell/cs_CZ.$ext"
done

# A program run straight from the build directory finds the dictionary there too.
mkdir -p "$build"
ln -sfn "$root/runtime" "$build/runtime"

cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
