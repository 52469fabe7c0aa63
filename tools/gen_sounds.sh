#!/usr/bin/env bash
# Synthesises the typewriter sounds (no recordings): OUT/{enter,mezernik,pismeno1,pismeno2,pismeno3}.mp3.
# Needs sox and lame. Usage: gen_sounds.sh OUT_DIR
set -euo pipefail
out=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
rate=44100
s() { sox -R -q -n -r $rate -c 1 -b 16 "$@"; }

# A key strike: a short filtered noise click over a low body thump.
key() { # key NAME HP LP THUMP_HZ LEN GAIN
  local tail
  tail=$(awk -v l="$5" 'BEGIN { printf "%.4f", l * 0.94 }')
  s "$tmp/$1_n.wav" synth "$5" whitenoise gain -9 highpass "$2" lowpass "$3" fade q 0.0008 "$5" "$tail" gain 3
  s "$tmp/$1_t.wav" synth "$5" sine "$4" fade q 0.001 "$5" "$tail" gain -8
  sox -q -m "$tmp/$1_n.wav" "$tmp/$1_t.wav" "$tmp/$1.wav" gain "$6" pad 0.004 0.03
}
key pismeno1 1800 7000 170 0.045 -4
key pismeno2 2200 8000 190 0.040 -5
key pismeno3 1500 6200 150 0.050 -4
key mezernik 500 2600 110 0.085 -2

# Carriage return: a ratchet of small clicks, then the margin bell.
for i in 1 2 3 4 5 6; do
  s "$tmp/r$i.wav" synth 0.02 whitenoise gain -9 highpass 2500 lowpass 6500 fade q 0.0005 0.02 0.015 gain -6 pad 0 0.012
done
sox -q "$tmp"/r{1,2,3,4,5,6}.wav "$tmp/ratchet.wav"
s "$tmp/bell.wav" synth 0.9 sine 2093 sine 4186 remix 1,2 fade q 0.002 0.9 0.85 gain -12
sox -q "$tmp/ratchet.wav" "$tmp/bell.wav" "$tmp/enter.wav"

for n in pismeno1 pismeno2 pismeno3 mezernik enter; do
  lame --quiet -m m -b 96 "$tmp/$n.wav" "$out/$n.mp3"
done
