#!/usr/bin/env bash
# Renders the project's own drawings (tools/art/*.svg) into the images the pages use:
#   OUT/logo.png, OUT/loading.gif, OUT/avatars/skribon/skribon_{klid,radost,premysli,uzasle,spi,ikona}.png
#   and OUT/avatars/skribon/skribon_mava.gif (waving); with ICONS_DIR also the program's icon in
#   the hicolor theme, ICONS_DIR/hicolor/SIZExSIZE/apps/beta-skribon.png.
# Needs rsvg-convert (librsvg2-bin) and convert (imagemagick).
# Usage: gen_images.sh ART_DIR OUT_DIR [ICONS_DIR]
set -euo pipefail
art=$1
out=$2
icons=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out/avatars/skribon"

# --- pose parts -------------------------------------------------------------------------------
EYES_OPEN='<g><ellipse cx="94" cy="150" rx="17" ry="21" fill="#fff"/><ellipse cx="146" cy="150" rx="17" ry="21" fill="#fff"/><circle cx="97" cy="154" r="8.5" fill="#15243b"/><circle cx="143" cy="154" r="8.5" fill="#15243b"/><circle cx="100" cy="150" r="3" fill="#fff"/><circle cx="146" cy="150" r="3" fill="#fff"/></g>'
EYES_HAPPY='<g fill="none" stroke="#fff" stroke-width="6" stroke-linecap="round"><path d="M80 154 Q94 136 108 154"/><path d="M132 154 Q146 136 160 154"/></g>'
EYES_UP='<g><ellipse cx="94" cy="150" rx="17" ry="21" fill="#fff"/><ellipse cx="146" cy="150" rx="17" ry="21" fill="#fff"/><circle cx="101" cy="141" r="8.5" fill="#15243b"/><circle cx="152" cy="141" r="8.5" fill="#15243b"/><circle cx="104" cy="138" r="3" fill="#fff"/><circle cx="155" cy="138" r="3" fill="#fff"/></g>'
EYES_WIDE='<g><ellipse cx="92" cy="148" rx="21" ry="25" fill="#fff"/><ellipse cx="148" cy="148" rx="21" ry="25" fill="#fff"/><circle cx="92" cy="150" r="6" fill="#15243b"/><circle cx="148" cy="150" r="6" fill="#15243b"/><circle cx="94" cy="147" r="2" fill="#fff"/><circle cx="150" cy="147" r="2" fill="#fff"/></g>'
EYES_SLEEP='<g fill="none" stroke="#fff" stroke-width="5" stroke-linecap="round"><path d="M80 152 Q94 164 108 152"/><path d="M132 152 Q146 164 160 152"/></g>'

MOUTH_SMILE='<path d="M104 184 Q120 198 136 184" fill="none" stroke="#f6ead6" stroke-width="5" stroke-linecap="round"/>'
MOUTH_OPEN='<path d="M100 180 Q120 182 140 180 Q138 206 120 207 Q102 206 100 180 Z" fill="#7a2333" stroke="#f6ead6" stroke-width="4" stroke-linejoin="round"/><path d="M108 198 Q120 192 132 198 Q126 205 120 205 Q114 205 108 198 Z" fill="#ff8fa3"/>'
MOUTH_FLAT='<path d="M110 188 Q122 184 132 189" fill="none" stroke="#f6ead6" stroke-width="5" stroke-linecap="round"/>'
MOUTH_O='<ellipse cx="120" cy="192" rx="9" ry="11" fill="#7a2333" stroke="#f6ead6" stroke-width="4"/>'
MOUTH_SLEEP='<path d="M112 188 Q120 193 128 188" fill="none" stroke="#f6ead6" stroke-width="4" stroke-linecap="round"/>'

arm() { # arm PATH_D
  printf '<path d="%s" fill="none" stroke="#1c2f4d" stroke-width="15" stroke-linecap="round"/>' "$1"
}
ARMS_DOWN="$(arm 'M48 190 Q28 206 36 226')$(arm 'M192 190 Q212 206 204 226')"
ARMS_UP="$(arm 'M46 176 Q22 150 28 122')$(arm 'M194 176 Q218 150 212 122')"
ARMS_CHIN="$(arm 'M48 190 Q28 206 36 226')$(arm 'M190 196 Q170 222 146 210')"
ARMS_OUT="$(arm 'M46 184 Q20 178 12 160')$(arm 'M194 184 Q220 178 228 160')"
wave_arm() { # wave_arm ANGLE — right arm raised, tilted by ANGLE around the shoulder
  printf '<g transform="rotate(%s 196 178)">%s</g>' "$1" "$(arm 'M196 178 Q222 150 214 118')"
}

SPARKLES='<g fill="#f3c46a"><path d="M30 70 l5 12 l12 5 l-12 5 l-5 12 l-5 -12 l-12 -5 l12 -5 z"/><path d="M206 60 l4 9 l9 4 l-9 4 l-4 9 l-4 -9 l-9 -4 l9 -4 z"/></g>'
THOUGHT='<g fill="#fffaf0" stroke="#2f5d7c" stroke-width="3"><circle cx="196" cy="96" r="6"/><circle cx="208" cy="76" r="9"/><ellipse cx="214" cy="46" rx="22" ry="17"/></g><text x="214" y="54" font-family="DejaVu Sans, Liberation Sans, sans-serif" font-size="24" font-weight="bold" fill="#2f5d7c" text-anchor="middle">?</text>'
BANG='<text x="206" y="90" font-family="DejaVu Sans, Liberation Sans, sans-serif" font-size="52" font-weight="bold" fill="#d9822b" text-anchor="middle">!</text>'
ZZZ='<g font-family="DejaVu Sans, Liberation Sans, sans-serif" font-weight="bold" fill="#8fb8d6"><text x="178" y="100" font-size="22">z</text><text x="196" y="78" font-size="28">z</text><text x="216" y="52" font-size="34">Z</text></g>'

pose() { # pose NAME EYES MOUTH ARMS EXTRA
  local name=$1
  EYES=$2 MOUTH=$3 ARMS=$4 EXTRA=$5 python3 - "$art/skribon.svg.in" > "$tmp/$name.svg" <<'PY'
import os, sys
s = open(sys.argv[1], encoding="utf-8").read()
for key in ("EYES", "MOUTH", "ARMS", "EXTRA"):
    s = s.replace("@" + key + "@", os.environ[key])
sys.stdout.write(s)
PY
}

pose klid "$EYES_OPEN" "$MOUTH_SMILE" "$ARMS_DOWN" ""
pose radost "$EYES_HAPPY" "$MOUTH_OPEN" "$ARMS_UP" "$SPARKLES"
pose premysli "$EYES_UP" "$MOUTH_FLAT" "$ARMS_CHIN" "$THOUGHT"
pose uzasle "$EYES_WIDE" "$MOUTH_O" "$ARMS_OUT" "$BANG"
pose spi "$EYES_SLEEP" "$MOUTH_SLEEP" "$ARMS_DOWN" "$ZZZ"
for p in klid radost premysli uzasle spi; do
  rsvg-convert -w 192 -h 224 "$tmp/$p.svg" -o "$out/avatars/skribon/skribon_$p.png"
done
rsvg-convert -w 64 -h 75 "$tmp/klid.svg" -o "$tmp/icon.png"
convert "$tmp/icon.png" -background none -gravity center -extent 75x75 "$out/avatars/skribon/skribon_ikona.png"

# The menu icon: the calm mascot centred on a square canvas, drawn afresh at each size so small
# sizes stay sharp.
if [ -n "$icons" ]; then
  for size in 16 24 32 48 64 128 256; do
    mkdir -p "$icons/hicolor/${size}x${size}/apps"
    rsvg-convert -h "$size" -a "$tmp/klid.svg" -o "$tmp/icon_$size.png"
    convert "$tmp/icon_$size.png" -background none -gravity center -extent "${size}x${size}" \
      "$icons/hicolor/${size}x${size}/apps/beta-skribon.png"
  done
fi

# Waving: the right arm swings while the face smiles.
left_arm=$(arm 'M48 190 Q28 206 36 226')
frames=()
for a in 0 -18 -30 -18 0 14; do
  pose "mava_$a" "$EYES_HAPPY" "$MOUTH_OPEN" "$left_arm$(wave_arm "$a")" ""
  rsvg-convert -w 192 -h 224 "$tmp/mava_$a.svg" -o "$tmp/mava_$a.png"
  frames+=("$tmp/mava_$a.png")
done
convert -delay 12 -loop 0 -dispose Background "${frames[@]}" "$out/avatars/skribon/skribon_mava.gif"

# Loading ring: eight frames turning by 45 degrees.
lframes=()
for i in 0 1 2 3 4 5 6 7; do
  sed "s/@ANGLE@/$((i * -45))/" "$art/loading.svg.in" > "$tmp/load_$i.svg"
  rsvg-convert -w 80 -h 80 "$tmp/load_$i.svg" -o "$tmp/load_$i.png"
  lframes+=("$tmp/load_$i.png")
done
convert -delay 9 -loop 0 -dispose Background "${lframes[@]}" "$out/loading.gif"

rsvg-convert -w 128 -h 128 "$art/logo.svg" -o "$out/logo.png"
