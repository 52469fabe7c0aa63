#!/usr/bin/env bash
# Builds synonyms_cs.js from Debian's Czech thesaurus (mythes-cs): single-word headwords of
# four letters or more, each with at most three single-word synonyms. Stored compactly as one
# string "slovo:výraz,termín|..." that the script expands on load into
#   window.SKRIBON_SYNONYMA = {"slovo": ["výraz", "termín"], ...}
# Usage: gen_synonyms.sh THESAURUS.dat OUT.js
set -euo pipefail
dat=$1
out=$2
LC_ALL=C awk -v max=3 '
  function flush(   line) {
    if (head != "" && n > 0) {
      line = head ":"
      for (i = 1; i <= n; i++) line = line (i > 1 ? "," : "") syn[i]
      print line
    }
    head = ""; n = 0; delete seen
  }
  NR == 1 { next }                      # encoding line
  /^[^(|][^|]*\|[0-9]+$/ {              # "word|count" starts an entry
    flush()
    w = substr($0, 1, index($0, "|") - 1)
    # single words only, and the first letter lower-case (no names, abbreviations)
    if (w ~ /[^A-Za-z\200-\377]/ || length(w) < 4 || w ~ /^[A-Z]/) next
    head = w; seen[w] = 1
    next
  }
  head != "" {
    k = split($0, parts, "|")
    for (j = 2; j <= k; j++) {
      s = parts[j]
      if (s == "" || s ~ /^[A-Z]/ || s ~ /[^A-Za-z\200-\377]/ || (s in seen) || n >= max) continue
      seen[s] = 1; syn[++n] = s
    }
  }
  END { flush() }
' "$dat" > "$out.body"
# The bytes of a capital letter with diacritics pass the ASCII test above; such headwords are
# rare and harmless, so they are kept.
{
  echo "/* Generated at build time from the Czech thesaurus of Debian's mythes-cs. Do not edit. */"
  printf 'window.SKRIBON_SYNONYMA = (function (data) {\n  var table = Object.create(null);\n'
  printf '  data.split("|").forEach(function (entry) {\n    var at = entry.indexOf(":");\n'
  printf '    table[entry.slice(0, at)] = entry.slice(at + 1).split(",");\n  });\n  return table;\n})("'
  paste -sd'|' "$out.body" | tr -d '\n'
  printf '");\n'
} > "$out.tmp"
rm -f "$out.body"
mv "$out.tmp" "$out"
