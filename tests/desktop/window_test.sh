#!/usr/bin/env bash
# Starts the desktop program on a virtual display, checks its window and page, closes the window
# and expects a clean exit. Usage: window_test.sh SKRIBON_BINARY CLOSE_WINDOW_BINARY
set -euo pipefail
skribon=$1
close_window=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
artifacts="$root/tests/e2e/artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
display=":$((90 + RANDOM % 9))"
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# A port of its own, so the test never meets another server.
port=$(( 20000 + RANDOM % 20000 ))
"$skribon" --project-dir "$work" --port "$port" >"$work/out.log" 2>&1 &
app=$!

win=""
for _ in $(seq 150); do
  win=$(xdotool search --name '^Beta Skribon$' 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.2
done
[ -n "$win" ] || { echo "FAIL: no window"; cat "$work/out.log"; exit 1; }
title=$(xdotool getwindowname "$win")
[ "$title" = "Beta Skribon" ] || { echo "FAIL: title '$title'"; exit 1; }

# Give the page time to render, then require a picture with real content (not blank).
sleep 4
import -window root "$artifacts/desktop_window.png"
deviation=$(convert "$artifacts/desktop_window.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
awk -v d="$deviation" 'BEGIN { exit !(d > 0.02) }' || { echo "FAIL: blank window ($deviation)"; exit 1; }

"$close_window" "$win"
status=0
for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "FAIL: still running after close"; exit 1; fi
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; cat "$work/out.log"; exit 1; }
echo "desktop window test passed"
