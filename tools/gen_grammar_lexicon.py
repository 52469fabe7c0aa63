#!/usr/bin/env python3
"""Builds the grammar check's lexicon from Debian's Czech Hunspell dictionary (hunspell-cs).

Writes a C++ fragment with two sorted lists:
  * plural nominatives of common nouns with the gender their past-tense verb agrees with,
    taken only from affix flags that stand for one gender (and, for flags shared by two,
    from the lemma's ending where that decides it);
  * stems of past-tense forms ("dělal", "přišl"): stem + "i"/"y"/"a" are the plural and
    feminine forms.
Usage: gen_grammar_lexicon.py CS_CZ.aff CS_CZ.dic OUT.inc
"""
import re
import sys

aff_path, dic_path, out_path = sys.argv[1:4]

rules = {}  # flag -> [(strip, add, compiled condition)]
with open(aff_path, encoding="utf-8") as aff:
    for line in aff:
        parts = line.split()
        if len(parts) >= 5 and parts[0] == "SFX":
            flag, strip, add, cond = parts[1], parts[2], parts[3], parts[4]
            strip = "" if strip == "0" else strip
            add = "" if add == "0" else add.split("/")[0]
            rules.setdefault(flag, []).append((strip, add, re.compile("(?:" + cond + ")$")))


def forms(word, flag):
    for strip, add, cond in rules.get(flag, []):
        if cond.search(word) and word.endswith(strip):
            yield word[: len(word) - len(strip)] + add


# Classes: the ending of the past-tense verb that agrees with the noun in the plural.
#   i: masculine animate (-li), y: feminine or masculine inanimate (-ly), a: neuter (-la);
#   d: as i, but also a dative singular ("muži"); m: a masculine animate noun in the singular
#   ("otec", "předseda").
VOWELS = set("aeiouyáéíóúůýě")
nouns = {}  # form -> set of classes
stems = set()


def add(form, cls):
    nouns.setdefault(form, set()).add(cls)


with open(dic_path, encoding="utf-8") as dic:
    next(dic)  # the entry count
    for line in dic:
        line = line.strip()
        if "/" not in line:
            continue
        word, flags = line.split("/", 1)
        if not word or not word[0].islower():
            continue  # names and abbreviations: their plurals are not what writers get wrong
        f = set(flags)
        # Past-tense forms are entries of their own ("přišel/ON", "byl/ON").
        if "O" in f and word.endswith("l") and len(word) > 2:
            stems.add(word[:-2] + "l" if word.endswith("šel") else word)
        verb_forms = set()
        for vf in "JAB":
            if vf in f:
                verb_forms.update(forms(word, vf))
        # A stem whose -l, -li and -ly forms all exist: the imperative "kouzli" is no past form.
        for x in verb_forms:
            if x.endswith("li") and x[:-1] in verb_forms and x[:-1] + "y" in verb_forms:
                stems.add(x[:-1])
        last = word[-1]
        animate = "P" in f or "V" in f or ("U" in f and "D" in f)
        if animate:
            # The singular too: a singular person beside a plural makes a mixed subject.
            if last not in VOWELS or word.endswith("a"):
                add(word, "m")
            for fl in "IV":
                if fl in f:
                    for x in forms(word, fl):
                        add(x, "i")
            if "U" in f:  # "muži", "chlapci"
                for x in forms(word, "U"):
                    if x == word + "i" or (word.endswith("ec") and x == word[:-2] + "ci"):
                        add(x, "d")  # also the dative singular: "muži", "chlapci"
            if "D" in f:
                for x in forms(word, "D"):
                    if x.endswith("é") or x.endswith("ové"):
                        add(x, "i")
            continue
        if "H" in f or "L" in f:  # masculine inanimate, hard
            for fl in "HL":
                if fl in f:
                    for x in forms(word, fl):
                        if x.endswith("y") and x != word:
                            add(x, "y")
        if "Z" in f:  # feminine
            if last in "eě":
                add(word, "y")  # "růže": the plural is the singular form
            else:
                for x in forms(word, "Z"):
                    if x[-1] in "yeě" and len(x) <= len(word) + 1 and x != word:
                        add(x, "y")
        if "M" in f:  # neuter
            if last in "eě":
                pass  # "moře", "odpoledne": the singular form, and often an adverb
            else:
                for x in forms(word, "M"):
                    if x.endswith("a") and x != word:
                        add(x, "a")
        if "K" in f:  # shared: neuter "kuře" and feminine "kost"
            if last in "eě":
                for x in forms(word, "K"):
                    if x.endswith("ata"):
                        add(x, "a")
            elif last not in VOWELS:
                for x in forms(word, "K"):
                    if x == word + "i" or x == word[:-1] + {"ď": "di", "ť": "ti"}.get(last, last + "i"):
                        add(x, "y")
        if "S" in f:  # shared: neuter "stavení" and masculine inanimate "stroj"
            if last == "í":
                pass  # "stavení": the singular form too
            elif last not in VOWELS and "U" not in f:
                for x in forms(word, "S"):
                    if x[-1] in "eě" and len(x) == len(word) + 1:
                        add(x, "y")

# A form two genders claim (or a noun form that is also a past-tense form) decides nothing.
table = sorted((w, next(iter(c))) for w, c in nouns.items()
               if len(c) == 1 and not (w[:-1] in stems and w[-1] in "iya"))


def write_lines(out, name, lines, per_row):
    out.write("static const char %s[] =\n" % name)
    for k in range(0, len(lines), per_row):
        out.write('    "' + "".join(l + "\\n" for l in lines[k:k + per_row]) + '"\n')
    out.write("    ;\n")


with open(out_path, "w", encoding="utf-8") as out:
    out.write("// Generated at build time from Debian's hunspell-cs by tools/gen_grammar_lexicon.py.\n")
    out.write("// Do not edit.\n")
    out.write("// Plural nominatives: \"form class\\n\", sorted; class i (-li), d (-li, also a dative), y (-ly), a (-la), m (singular person).\n")
    write_lines(out, "GENERATED_NOUNS", [w + " " + c for w, c in table], 200)
    out.write("// Past-tense stems, sorted, one a line.\n")
    write_lines(out, "GENERATED_PAST_STEMS", sorted(stems), 300)
    sys.stderr.write("%d plural nominatives, %d past-tense stems\n" % (len(table), len(stems)))
