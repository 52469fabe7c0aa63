#!/usr/bin/env bash
# Installs what is missing, lays out runtime/ and builds. Usage: build.sh [BUILD_DIR] [cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true

bash "$root/scripts/install-deps.sh"

# The spelling dictionaries are read from runtime/hunspell beside the data; they come from Debian's
# hunspell-cs, and hunspell-en-us and hunspell-de-de, which only tell quoted foreign passages apart.
mkdir -p "$root/runtime/hunspell"
for lang in cs_CZ en_US de_DE; do
  for ext in aff dic; do
    src=$(readlink -f "/usr/share/hunspell/$lang.$ext")
    cmp -s "$src" "$root/runtime/hunspell/$lang.$ext" || cp "$src" "$root/runtime/hunspell/$lang.$ext"
  done
done

# A program run straight from the build directory finds the dictionary there too.
mkdir -p "$build"
ln -sfn "$root/runtime" "$build/runtime"

cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build"
