#!/usr/bin/env bash
# The Windows part of the tests: cross-builds the Windows program and runs its tests under Wine,
# but only when a library prefix built for the current recipe is at hand. Building one takes
# about an hour, more than CI has beside the Linux suite, so without one this says in one line
# why it skipped and succeeds, having installed and built nothing.
#
# Where a prefix is looked for, in order:
#   $SKRIBON_WIN_PREFIX                          a prefix folder, or a .tar.* archive of one
#   ../shared/win-prefix/<recipe hash>.tar.*     beside the project (build-windows.sh archive)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

skip() {
  echo "Windows part skipped: $*"
  exit 0
}

hash=$(bash "$root/scripts/build-windows.sh" hash 2>/dev/null) || skip "the recipe hash could not be computed."
found=${SKRIBON_WIN_PREFIX:-}
if [ -z "$found" ]; then
  for f in "$root/../shared/win-prefix/$hash".tar.*; do
    [ -f "$f" ] && found=$f && break
  done
fi
[ -n "$found" ] || skip "no library prefix for recipe $hash (SKRIBON_WIN_PREFIX is not set and" \
  "../shared/win-prefix/$hash.tar.* does not exist)."

prefix=$found
if [ -f "$found" ]; then
  # An archive unpacks once per recipe beside the other Windows build folders.
  work=${SKRIBON_WIN_WORK:-$(cd "$root/.." && pwd)/win-src}
  prefix=$work/prefix-$hash
  if [ "$(cat "$prefix/.complete" 2>/dev/null)" != "$hash" ]; then
    rm -rf "$prefix" && mkdir -p "$prefix"
    tar -C "$prefix" -xf "$found" || skip "the archive $found cannot be unpacked."
  fi
fi
[ -d "$prefix" ] || skip "$prefix is neither a folder nor an archive."
built=$(cat "$prefix/.complete" 2>/dev/null || true)
[ -n "$built" ] || skip "the library prefix $prefix is not complete."
[ "$built" = "$hash" ] || skip "the library prefix $prefix was built for recipe $built, not for" \
  "the current $hash."

echo "Windows program: library prefix $prefix (recipe $hash)"
SKRIBON_WIN_PREFIX=$prefix bash "$root/scripts/build-windows.sh" test
