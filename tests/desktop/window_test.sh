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
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$root/tests/desktop/virtual_display.sh"
start_virtual_display 90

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

# --- Closing with unsaved edits asks (save, discard, go back) ---
# A manuscript stored by the server alone, then the window opened on its page.
proj="$work/proj"
mkdir -p "$proj"
"$skribon" serve --project-dir "$proj" --port "$port" >"$work/serve.log" 2>&1 &
srv=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
printf 'První odstavec.\n\nDruhý odstavec.' >"$work/Kniha.txt"
# Posts carry this server's origin, as its pages' posts do; without it nothing is changed.
origin="Origin: http://127.0.0.1:$port"
curl -s -o /dev/null -H "$origin" -F "file=@$work/Kniha.txt" -F name=Kniha "http://127.0.0.1:$port/manuscripts"
kill "$srv"; wait "$srv" 2>/dev/null || true
stored="$proj/data/manuscripts/1/v1_Kniha.txt"
[ -f "$stored" ] || { echo "FAIL: no stored manuscript"; cat "$work/serve.log"; exit 1; }

# Opens the window on the manuscript, types WORD into the text, optionally lets another client
# save first (the window's panel is then stale), and asks the window to close with ANSWER.
close_with_edit() {
  local answer=$1 word=$2 stale=$3
  SKRIBON_TEST_START_PATH=/manuscripts/1 SKRIBON_TEST_CLOSE_ANSWER=$answer \
    "$skribon" --project-dir "$proj" --port "$port" >"$work/app-$answer.log" 2>&1 &
  app=$!
  win=""
  # A loaded machine (the test suite runs beside other work) may take long to start the engine.
  for _ in $(seq 300); do
    win=$(xdotool search --name '^Beta Skribon$' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.2
  done
  [ -n "$win" ] || { echo "FAIL: no window ($answer)"; cat "$work/app-$answer.log"; exit 1; }
  sleep 5
  # The end of the second paragraph of the text, below the welcome card.
  xdotool mousemove --window "$win" 214 650 click 1
  sleep 0.5
  xdotool type --delay 30 " $word"
  sleep 1.5
  import -window root "$artifacts/desktop_close_$answer.png"
  if [ "$stale" = 1 ]; then
    # Another client saves the current state, named by the page's revision token.
    local token
    token=$(curl -s "http://127.0.0.1:$port/manuscripts/1" | sed -n 's/.*id="save-revision" value="\([^"]*\)".*/\1/p')
    curl -s -o /dev/null -H "$origin" --data-urlencode 'html=<p>Uloženo jinde.</p>' \
      --data-urlencode "revision=$token" "http://127.0.0.1:$port/manuscripts/1/edit"
  fi
  "$close_window" "$win"
}

wait_exit() {
  for _ in $(seq 150); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then echo "FAIL: still running after close ($1)"; exit 1; fi
  local status=0
  wait "$app" || status=$?
  app=""
  [ "$status" -eq 0 ] || { echo "FAIL: exit status $status ($1)"; exit 1; }
}

# "Neukládat": closes, the file stays as it was.
close_with_edit discard Zahozeno 0
wait_exit discard
grep -q Zahozeno "$stored" && { echo "FAIL: discarded edit was saved"; exit 1; }

# "Uložit": the save finishes, then the window closes.
close_with_edit save Ulozeno 0
wait_exit save
grep -q Ulozeno "$stored" || { echo "FAIL: the edit was not saved before closing"; cat "$stored"; exit 1; }

# "Uložit" on a stale panel: refused, the window stays open and says why.
close_with_edit save Zastarale 1
sleep 4
kill -0 "$app" 2>/dev/null || { echo "FAIL: window closed although the save was refused"; exit 1; }
import -window root "$artifacts/desktop_close_refused.png"
# The message box is a second visible window of the program.
windows=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l)
[ "$windows" -ge 2 ] || { echo "FAIL: no message about the refused save ($windows windows)"; exit 1; }
grep -q Zastarale "$stored" && { echo "FAIL: stale edit overwrote the newer one"; exit 1; }
grep -q "Uloženo jinde." "$stored" || { echo "FAIL: the newer save is gone"; exit 1; }
kill "$app"; wait "$app" 2>/dev/null || true
app=""

echo "desktop window test passed"
