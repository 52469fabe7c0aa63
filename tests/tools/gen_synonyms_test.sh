#!/usr/bin/env bash
# The synonym table leaves out candidates of another part of speech, told by a small dictionary
# and the thesaurus's marks. Usage: gen_synonyms_test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/cs.aff" <<'AFF'
SET UTF-8
PFX N Y 1
PFX N   0 ne .
SFX S Y 1
SFX S   í ím í
SFX L Y 1
SFX L   0 u .
SFX Z Y 1
SFX Z   a y a
SFX Y Y 1
SFX Y   ý á ý
AFF
cat >"$work/cs.dic" <<'DIC'
9
doma
domů
velmi/N
množství/S
domov/L
rodina/Z
zdravý/YN
čilý/Y
zdraví/S
DIC
cat >"$work/th.dat" <<'DAT'
UTF-8
doma|2
(podst. jm.)|domácnost|rodina
|domov|domů
velmi|3
(přísl.)|značně
(podst. jm.)|množství
|velice
rodina|1
|doma|domácnost|příbuzenstvo
zdravý|1
|zdraví|čilý|zdravě
domácnost|1
(podst. jm.)|byt
DAT

bash "$root/tools/gen_synonyms.sh" "$work/th.dat" "$work/out.js" "$work/cs.dic"
table=$(node -e '
  global.window = {};
  eval(require("fs").readFileSync(process.argv[1], "utf8"));
  const t = window.SKRIBON_SYNONYMA;
  console.log(Object.keys(t).sort().map((k) => k + ":" + t[k].join(",")).join("\n"));
' "$work/out.js")
# doma and velmi do not inflect: no noun, adjective or inflecting candidate; značně is known by
# its mark alone. rodina inflects: not doma. zdravý is an adjective: not the noun zdraví. A word
# neither source knows (příbuzenstvo, zdravě, byt under a noun) stays.
want='doma:domů
domácnost:byt
rodina:domácnost,příbuzenstvo
velmi:značně,velice
zdravý:čilý,zdravě'
if [ "$table" != "$want" ]; then
  echo "FAIL: synonym table"
  diff <(echo "$want") <(echo "$table") || true
  exit 1
fi

# Without a dictionary every candidate is kept, as before.
bash "$root/tools/gen_synonyms.sh" "$work/th.dat" "$work/plain.js"
grep -q 'doma:domácnost,rodina,domov' "$work/plain.js" || { echo "FAIL: without a dictionary"; exit 1; }
echo "synonym table test passed"
