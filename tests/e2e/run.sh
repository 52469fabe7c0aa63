#!/usr/bin/env bash
# Browser tests in headless Chromium (Debian's /usr/bin/chromium, driven by playwright-core).
#
#   smoke.test.mjs  the pages and their scripts, rendered from tests/fixtures/pages by
#                   preview-server.mjs (always run)
#   flows.test.mjs  what a writer does, against the real program started as
#                   `skribon serve --port P --project-dir TMP` (run when SKRIBON_E2E_FLOWS=1)
#   layout.test.mjs nothing drawn over the text, on every page at several widths, against the
#                   real program too (run with the flows)
#   live.test.mjs   with small manuscripts of its own: live updates of the page, the
#                   comparison's defaults, what an upload says (run with the flows)
#   editor.test.mjs what the editor shows of a DOCX's tables, pictures, notes and comments, and
#                   the paragraphs' alignment (run with the flows)
#
# SKRIBON_E2E_FILES="layout.test.mjs" runs only the files named (with the real program started
# when one of them needs it). SKRIBON_BIN names another program to start (the Windows program
# through Wine), SKRIBON_E2E_APP_FOLDER the name of its project folder (one with Czech letters),
# SKRIBON_E2E_GENERATED its build's generated assets when the program is a wrapper.
#
# Screenshots go to tests/e2e/artifacts/. Ends with the line "N passed, N failed".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
skribon=${SKRIBON_BIN:-$root/build/skribon}
cd "$here"

if [ ! -x "$skribon" ]; then
  echo "Chybí $skribon – nejdřív sestavte program (scripts/build.sh)." >&2
  exit 1
fi
# Node packages are installed again only when the lock file changed since the last install.
if [ ! -d node_modules/playwright-core ] || ! cmp -s package-lock.json node_modules/.skribon-lock 2>/dev/null; then
  npm ci --no-audit --no-fund --loglevel=error >/dev/null
  cp package-lock.json node_modules/.skribon-lock
fi

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

free_port() {
  node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'
}

# Waits until the URL answers; fails when the process died or after 60 s.
wait_for() {
  local url=$1 pid=$2
  for _ in $(seq 1 300); do
    if ! kill -0 "$pid" 2>/dev/null; then return 1; fi
    if curl -s -o /dev/null "$url"; then return 0; fi
    sleep 0.2
  done
  return 1
}

mkdir -p artifacts
preview_port=$(free_port)
node preview-server.mjs --port "$preview_port" --skribon "$skribon" --project-dir "$tmp/preview" \
  --generated "${SKRIBON_E2E_GENERATED:-$(dirname "$skribon")/generated/static}" >"$tmp/preview.log" 2>&1 &
pids+=($!)
if ! wait_for "http://127.0.0.1:$preview_port/static/style.css" "${pids[-1]}"; then
  cat "$tmp/preview.log" >&2
  echo "0 passed, 1 failed"
  exit 1
fi
export SKRIBON_PREVIEW_URL="http://127.0.0.1:$preview_port"
test_files=(smoke.test.mjs)
if [ "${SKRIBON_E2E_FLOWS:-0}" = "1" ]; then test_files+=(flows.test.mjs layout.test.mjs live.test.mjs editor.test.mjs); fi
if [ -n "${SKRIBON_E2E_FILES:-}" ]; then read -r -a test_files <<<"$SKRIBON_E2E_FILES"; fi
needs_app=0
for f in "${test_files[@]}"; do [ "$f" = smoke.test.mjs ] || needs_app=1; done

if [ "$needs_app" = "1" ]; then
  app_port=$(free_port)
  app_dir="$tmp/${SKRIBON_E2E_APP_FOLDER:-app}"
  mkdir -p "$app_dir"
  # The spelling dictionary lives under the project directory.
  ln -s "$root/runtime" "$app_dir/runtime"
  "$skribon" serve --port "$app_port" --project-dir "$app_dir" >"$tmp/app.log" 2>&1 &
  pids+=($!)
  if ! wait_for "http://127.0.0.1:$app_port/" "${pids[-1]}"; then
    cat "$tmp/app.log" >&2
    echo "Server se nespustil." >&2
    echo "0 passed, 1 failed"
    exit 1
  fi
  export SKRIBON_APP_URL="http://127.0.0.1:$app_port"
  export SKRIBON_APP_DATA="$app_dir/data"
fi

set +e
# Node.js 18 (Debian 12's) has no --test-concurrency; it already runs one file at a time on two cores,
# and the two files talk to different servers.
concurrency=()
if [ "$(node -p 'process.versions.node.split(".")[0]')" -ge 20 ]; then concurrency=(--test-concurrency=1); fi
node --test --test-reporter=tap "${concurrency[@]}" "${test_files[@]}" >"$tmp/out.tap" 2>&1
status=$?
set -e
cat "$tmp/out.tap"
passed=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$tmp/out.tap" | tail -1)
failed=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$tmp/out.tap" | tail -1)
skipped=$(sed -n 's/^# skipped \([0-9]*\)$/\1/p' "$tmp/out.tap" | tail -1)
passed=${passed:-0}
failed=${failed:-0}
if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
echo "Snímky obrazovky: $here/artifacts"
if [ "${skipped:-0}" -gt 0 ]; then
  echo "$passed passed, $failed failed, $skipped skipped"
else
  echo "$passed passed, $failed failed"
fi
[ "$failed" -eq 0 ]
