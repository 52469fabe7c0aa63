#!/usr/bin/env bash
# The Windows program's tests under Wine, after scripts/build-windows.sh has built build-win/
# (program, unit tests and installer):
#   1. the unit tests, each test program under Wine (ctest);
#   2. `analyze` of the corpus's DOCX, identical to the Linux build's (when build/skribon exists);
#   3. the browser tests, Linux Chromium against `skribon.exe serve` under Wine, with the project
#      in a folder named with Czech letters (its uploads, edits, saves and exports);
#   4. the installer: silent install, `skribon.exe serve` answers and keeps its data in
#      %LOCALAPPDATA%\Beta Skribon, silent uninstall removes the program and keeps the data.
# Each part prints one line with its result; the script fails when any part failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build-win
work=${SKRIBON_WIN_WORK:-$(cd "$root/.." && pwd)/win-src}
export WINEPREFIX=${WINEPREFIX:-$work/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
failed=()

# A build folder reads its dictionary from runtime/ beside it, as the Linux build does.
ln -sfn "$root/runtime" "$build/runtime"

# One wineserver for the whole run: a cold start costs seconds per program.
"$wine" cmd /c exit >/dev/null 2>&1
"$(dirname "$wine")/wineserver" -p 2>/dev/null || true

echo "-- unit tests under Wine"
if (cd "$build" && ctest --output-on-failure --timeout 600 -j 2); then
  echo "Unit tests under Wine: passed"
else
  echo "Unit tests under Wine: FAILED"
  failed+=("unit tests")
fi

echo "-- analyze: the Windows program against the Linux one"
corpus=$root/../shared/corpus/babicka.docx
if [ -x "$root/build/skribon" ] && [ -f "$corpus" ]; then
  tmp=$(mktemp -d)
  mkdir -p "$tmp/p" && ln -s "$root/runtime" "$tmp/p/runtime"
  "$root/build/skribon" analyze "$corpus" --project-dir "$tmp/p" >"$tmp/linux.txt" 2>&1
  "$wine" "$build/skribon.exe" analyze "$corpus" --project-dir "$tmp/p" 2>&1 | tr -d '\r' >"$tmp/windows.txt"
  if cmp -s "$tmp/linux.txt" "$tmp/windows.txt"; then
    echo "analyze babicka.docx: identical ($(wc -c <"$tmp/linux.txt") bytes)"
  else
    echo "analyze babicka.docx: DIFFERENT"
    diff "$tmp/linux.txt" "$tmp/windows.txt" | head -20
    failed+=("analyze")
  fi
  rm -rf "$tmp"
else
  echo "analyze: skipped (no Linux build to compare with)"
fi

echo "-- browser tests against the Windows server"
wrapper=$(mktemp)
printf '#!/bin/sh\nexec "%s" "%s" "$@"\n' "$wine" "$build/skribon.exe" >"$wrapper"
chmod +x "$wrapper"
e2e_log=$build/wine-e2e.log
if SKRIBON_BIN=$wrapper SKRIBON_E2E_APP_FOLDER="Rukopisy – Žluťoučký kůň" \
  SKRIBON_E2E_GENERATED="$build/generated/static" \
  SKRIBON_E2E_FILES=${SKRIBON_WIN_E2E_FILES:-"smoke.test.mjs flows.test.mjs live.test.mjs editor.test.mjs"} \
  bash "$root/tests/e2e/run.sh" >"$e2e_log" 2>&1; then
  tail -n 3 "$e2e_log"
else
  # The failures with their messages; the whole run stays in the log.
  grep -n -E -A14 "^ *not ok" "$e2e_log" | head -n 80
  tail -n 3 "$e2e_log"
  echo "(whole output: $e2e_log)"
  failed+=("browser tests")
fi
rm -f "$wrapper"

echo "-- the installer"
if bash "$root/scripts/windows/installer-test.sh" "$build/Beta-Skribon-setup.exe"; then
  :
else
  failed+=("installer")
fi

if ((${#failed[@]})); then
  echo "Windows tests failed: ${failed[*]}"
  exit 1
fi
echo "Windows tests: all passed"
