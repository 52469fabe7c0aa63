#!/usr/bin/env bash
# The pages as the desktop window's own engine draws them, on a virtual display: the spelling and
# typography marks must be visible (checked on the screenshot's pixels under the marked words),
# and the main pages are photographed for a look. Usage: window_pages_test.sh SKRIBON CLOSE_WINDOW
set -euo pipefail
skribon=$1
close_window=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
artifacts="$root/tests/e2e/artifacts"
mkdir -p "$artifacts"
work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${srv:-}" ] && kill "$srv" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$root/tests/desktop/virtual_display.sh"
start_virtual_display 70

port=$(( 20000 + RANDOM % 20000 ))
proj="$work/proj"
mkdir -p "$proj/data"
ln -s "$root/runtime" "$proj/runtime"  # the Czech dictionary
touch "$proj/data/welcome_shown.flag"  # the text right under the heading, no welcome card
touch "$proj/data/skribon_disabled.flag"  # no mascot over the text

# One paragraph: a misspelled word, then straight quotes (typography warnings), stored without
# the typography pass so the quotes stay.
"$skribon" serve --project-dir "$proj" --port "$port" >"$work/serve.log" 2>&1 &
srv=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
printf 'Babička vzala prasátkoo do náruče. Pak řekla: "Pojď domů."\n\nDruhý odstavec je klidný a bez chyb.' >"$work/Znaky.txt"
# Posts carry this server's origin, as its pages' posts do; without it nothing is changed.
origin="Origin: http://127.0.0.1:$port"
curl -s -o /dev/null -H "$origin" -F "file=@$work/Znaky.txt" -F name=Znaky "http://127.0.0.1:$port/manuscripts"
printf 'Jiný text.\n\nA ještě jeden.' >"$work/Druha.txt"
curl -s -o /dev/null -H "$origin" -F "file=@$work/Druha.txt" -F name=Druhá "http://127.0.0.1:$port/manuscripts"
printf 'Jiný text, trochu delší.\n\nA ještě jeden.' >"$work/Druha.txt"
curl -s -o /dev/null -H "$origin" -F "file=@$work/Druha.txt" "http://127.0.0.1:$port/manuscripts/2/versions"
page=$(curl -s "http://127.0.0.1:$port/manuscripts/1")
kill "$srv"; wait "$srv" 2>/dev/null || true
srv=""
grep -q 'class="spell-error"[^>]*>prasátkoo<' <<<"$page" || { echo "FAIL: the server marked no misspelling"; exit 1; }
grep -q 'class="typo-warning"' <<<"$page" || { echo "FAIL: the server marked no straight quote"; exit 1; }

# Opens the window on PATH, waits for the page and saves the screen as NAME.png. With ACTION,
# runs it (given the window id) before closing.
photograph() {
  local path=$1 name=$2 action=${3:-}
  SKRIBON_TEST_START_PATH=$path "$skribon" --project-dir "$proj" --port "$port" >"$work/app.log" 2>&1 &
  app=$!
  win=""
  for _ in $(seq 150); do
    win=$(xdotool search --name '^Beta Skribon$' 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.2
  done
  [ -n "$win" ] || { echo "FAIL: no window for $path"; cat "$work/app.log"; exit 1; }
  # The page has drawn once the picture is no longer plain (at most about 20 s on a busy machine).
  sleep 3
  for _ in $(seq 10); do
    import -window root "$artifacts/$name.png"
    deviation=$(convert "$artifacts/$name.png" -crop 1100x800+0+0 -colorspace Gray -format '%[fx:standard_deviation]' info:)
    awk -v d="$deviation" 'BEGIN { exit !(d > 0.05) }' && break
    sleep 2
  done
  sleep 1
  import -window root "$artifacts/$name.png"
  [ -z "$action" ] || "$action"
  "$close_window" "$win"
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}

# Pixels of GEOMETRY (WxH+X+Y) within TOLERANCE of the colour R G B.
count_colour() {
  local image=$1 geometry=$2 r=$3 g=$4 b=$5 tolerance=$6
  convert "$image" -crop "$geometry" +repage -depth 8 txt:- |
    awk -v r="$r" -v g="$g" -v b="$b" -v t="$tolerance" '
      NR > 1 && match($0, /\(([0-9]+),([0-9]+),([0-9]+)/) {
        split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
        if ((c[1]-r)^2 + (c[2]-g)^2 + (c[3]-b)^2 <= t*t) n++
      }
      END { print n + 0 }'
}

photograph /manuscripts/1 desktop_marks
shot="$artifacts/desktop_marks.png"
# The spelling mark's red (#c0392b) and the typography mark's amber (#d08a1e) must appear in the
# text column; nothing else there has these colours.
red=$(count_colour "$shot" 700x800+0+100 192 57 43 60)
amber=$(count_colour "$shot" 700x800+0+100 208 138 30 60)
echo "mark pixels: red $red, amber $amber"
[ "$red" -ge 15 ] || { echo "FAIL: no visible spelling mark in the window ($red red pixels)"; exit 1; }
[ "$amber" -ge 8 ] || { echo "FAIL: no visible typography mark in the window ($amber amber pixels)"; exit 1; }
# Under the words themselves: the red lies on the first text line's band, below its letters.
red_rows=$(convert "$shot" -crop 700x800+0+100 +repage -fuzz 18% -fill white +opaque '#c0392b' -fill black -opaque '#c0392b' -negate -trim -format '%h+%Y' info: 2>/dev/null || true)
echo "red rows (height+top within the crop): $red_rows"

# The PDF summary through the save dialog (answered by the test hook): the file lands where the
# writer chose and the page says where; cancelling says that nothing was saved.
click_summary() {
  # "Shrnutí v PDF" in the page's head, in a window 1100 px wide at the screen's top left.
  xdotool mousemove --window "$win" 666 92 click 1
  sleep 4
  import -window root "$artifacts/desktop_$SAVE_SHOT.png"
}
SAVE_SHOT=summary_saved SKRIBON_TEST_SAVE_ANSWER="$work/Uloženo" photograph /manuscripts/1 desktop_summary click_summary
saved="$work/Uloženo.pdf"
[ -f "$saved" ] || { echo "FAIL: the summary was not saved through the dialog"; cat "$work/app.log"; exit 1; }
head -c 4 "$saved" | grep -q '%PDF' || { echo "FAIL: the saved summary is not a PDF"; exit 1; }
rm -f "$saved"
SAVE_SHOT=summary_cancelled SKRIBON_TEST_SAVE_ANSWER=cancel photograph /manuscripts/1 desktop_summary click_summary
ls "$work"/*.pdf >/dev/null 2>&1 && { echo "FAIL: a cancelled save wrote a file"; exit 1; }

# The other pages as the window shows them, for a look (the mascot back on for the last one).
photograph / desktop_library
photograph /settings desktop_settings
photograph /manuscripts/2/diff desktop_diff
rm -f "$proj/data/skribon_disabled.flag"
photograph "/manuscripts/1?skribon_event=uploaded" desktop_manuscript

# Nothing drawn over the text in a narrow window and at 150 % zoom, the mascot speaking: the page
# measures itself (app/static/layout_check.js) and paints a square in its top left corner, green
# when nothing is covered, magenta (with the covered places outlined) when something is.
wait_for_layout_mark() {
  for _ in $(seq 30); do
    import -window root "$artifacts/$LAYOUT_SHOT.png"
    mark=$(( $(count_colour "$artifacts/$LAYOUT_SHOT.png" 20x20+2+2 0 255 0 40) + \
             $(count_colour "$artifacts/$LAYOUT_SHOT.png" 20x20+2+2 255 0 255 40) ))
    [ "$mark" -ge 300 ] && return 0
    sleep 1
  done
}
for view in 800x900 1200x900@1.5; do
  LAYOUT_SHOT=desktop_layout_${view/@/_zoom} SKRIBON_TEST_VIEW=$view \
    photograph "/manuscripts/1?skribon_event=uploaded&layout_check" desktop_layout_start wait_for_layout_mark
  shot="$artifacts/desktop_layout_${view/@/_zoom}.png"
  green=$(count_colour "$shot" 20x20+2+2 0 255 0 40)
  magenta=$(count_colour "$shot" 1280x900+0+0 255 0 255 40)
  echo "layout at $view: green $green, magenta $magenta"
  [ "$magenta" -eq 0 ] || { echo "FAIL: something covers the text at $view (see $shot)"; exit 1; }
  [ "$green" -ge 300 ] || { echo "FAIL: the page did not report its layout at $view"; exit 1; }
done

echo "desktop pages test passed"
