#!/usr/bin/env bash
# Builds synonyms_cs.js from Debian's Czech thesaurus (mythes-cs): single-word headwords of
# four letters or more, each with at most three single-word synonyms. Stored compactly as one
# string "slovo:výraz,termín|..." that the script expands on load into
#   window.SKRIBON_SYNONYMA = {"slovo": ["výraz", "termín"], ...}
#
# A synonym of another part of speech is left out (for "velmi" not "množství", for "doma" not
# "domácnost"): a headword that does not inflect gets no candidate that does, and the other way
# round, and an adjective keeps to adjectives. The
# kind is told by the Czech dictionary (DIC with its AFF beside it) and, for the words it does
# not list, by the thesaurus's own marks, which stand on few meanings; a meaning marked with
# another kind is left out whole.
# Usage: gen_synonyms.sh THESAURUS.dat OUT.js [DIC]
set -euo pipefail
dat=$1
out=$2
dic=${3:-}
aff=${dic%.dic}.aff
if [ -z "$dic" ] || [ ! -r "$dic" ] || [ ! -r "$aff" ]; then dic=/dev/null; aff=/dev/null; fi
LC_ALL=C awk -v max=3 -v aff="$aff" -v dic="$dic" -v dat="$dat" '
  # The kind of a word: "a" an adjective, "i" another word that inflects (a noun, a verb, a
  # pronoun), "n" one that does not, "" not known. The dictionary first, by its suffix rules:
  # adjective declension (Y), any other but comparison (y); a bare entry means none, but for
  # irregular words whose forms are listed apart (dům, paní, the infinitives in -ci), which the
  # marks or the ending tell. (Verbs follow too many rules to be told by them.) A word the dictionary only derives (skutečně from
  # skutečný) is told by the marks.
  function kind(w,   f, i, c, k) {
    if (w in listed) {
      f = listed[w]
      if (f ~ /Y/) return "a"
      for (i = 1; i <= length(f); i++) {
        c = substr(f, i, 1)
        if (c != "y" && !(c in prefix)) return "i"
      }
      if (w ~ /ci$/) return "i"
      k = w in marked ? marked[w] : ""
      return k != "" && k != "?" && k != "n" ? k : "n"
    }
    if (w in marked) return marked[w] == "?" ? "" : marked[w]
    return ""
  }
  function mark_kind(m) {
    if (m == "(přísl.)") return "n"
    if (m == "(podst. jm.)") return "i"
    if (m == "(příd. jm.)") return "a"
    if (m == "(slov.)") return "i"
    return ""
  }
  function flush(   line) {
    if (head != "" && n > 0) {
      line = head ":"
      for (i = 1; i <= n; i++) line = line (i > 1 ? "," : "") syn[i]
      print line
    }
    head = ""; n = 0; delete seen
  }
  FILENAME == aff { if ($1 == "PFX" && NF >= 4) prefix[$2] = 1; next }
  FILENAME == dic {
    if (FNR == 1) next                  # the word count
    at = index($0, "/")
    w = at ? substr($0, 1, at - 1) : $0
    listed[w] = listed[w] (at ? substr($0, at + 1) : "")
    next
  }
  FILENAME == dat && FNR == 1 { pass++; next }   # encoding line
  pass == 1 {                           # the parts of speech the marks tell
    if ($0 ~ /^\(/) {
      k = split($0, parts, "|")
      mk = mark_kind(parts[1])
      if (mk == "") next
      for (j = 2; j <= k; j++) {
        s = parts[j]
        if (s in marked && marked[s] != mk) marked[s] = "?"
        else marked[s] = mk
      }
    }
    next
  }
  /^[^(|][^|]*\|[0-9]+$/ {              # "word|count" starts an entry
    flush()
    w = substr($0, 1, index($0, "|") - 1)
    # single words only, and the first letter lower-case (no names, abbreviations)
    if (w ~ /[^A-Za-z\200-\377]/ || length(w) < 4 || w ~ /^[A-Z]/) next
    head = w; seen[w] = 1; hk = kind(w)
    next
  }
  head != "" {
    k = split($0, parts, "|")
    mk = mark_kind(parts[1])
    if (hk != "" && mk != "" && mk != hk) next
    for (j = 2; j <= k; j++) {
      s = parts[j]
      if (s == "" || s ~ /^[A-Z]/ || s ~ /[^A-Za-z\200-\377]/ || (s in seen) || n >= max) continue
      sk = mk != "" ? mk : kind(s)
      if (hk != "" && sk != "" && sk != hk) continue
      seen[s] = 1; syn[++n] = s
    }
  }
  END { flush() }
' "$aff" "$dic" "$dat" "$dat" > "$out.body"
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
