#include "analysis/word_classes.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <unordered_map>

#include "analysis/spellcheck_service.hpp"
#include "analysis/style_facts.hpp"
#include "core/unicode.hpp"

namespace skribon::word_classes {

namespace {

bool ends_with(std::u32string_view s, std::u32string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::u32string_view drop(std::u32string_view s, size_t n) { return s.substr(0, s.size() - n); }

// The short participle without its gender and number vowel: "-án/-en/-ěn" or "-t" after a short
// vowel ("vyplněn", "psán", "bit", "přijat"), as the base of "vyplněno", "psána", "bita".
bool short_participle_base(std::u32string_view w) {
    if (w.size() < 3) return false;
    char32_t last = w.back(), before = w[w.size() - 2];
    if (last == U'n') return before == U'á' || before == U'e' || before == U'ě';
    if (last == U't')
        return before == U'a' || before == U'i' || before == U'u' || before == U'y' ||
               before == U'e';
    return false;
}

// Words the dictionary also derives as participles but that nearly always mean something else:
// "jeden" is "one" far more often than "eaten".
const std::vector<std::u32string_view> HOMONYMS = {U"jeden"};
// Participles that name a state of mind with no doer behind it ("byl spokojen", "je tak
// zamyšlen"): adjectives in all but form, which no writer would turn active.
const std::vector<std::u32string_view> STATES = {U"spokojen", U"nespokojen", U"zamyšlen",
                                                 U"unaven",   U"nadšen",     U"přesvědčen"};

bool listed(const std::vector<std::u32string_view>& list, std::u32string_view w) {
    return std::find(list.begin(), list.end(), w) != list.end();
}

bool participle_ending(std::u32string_view w) {
    if (listed(HOMONYMS, w) || listed(STATES, w) || (!w.empty() && listed(STATES, drop(w, 1))))
        return false;
    if (short_participle_base(w)) return true;
    if (w.empty()) return false;
    char32_t v = w.back();
    return (v == U'a' || v == U'o' || v == U'i' || v == U'y') && short_participle_base(drop(w, 1));
}

// One way the dictionary derives a word: the stem it is listed under and the affix flags used.
struct Derivation {
    std::u32string stem;
    std::vector<std::string> flags;
};

Derivation parse_derivation(const std::string& line) {
    Derivation d;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t end = line.find_first_of(" \t", i);
        if (end == std::string::npos) end = line.size();
        std::string_view field(line.data() + i, end - i);
        if (field.starts_with("st:"))
            d.stem = from_utf8_lossy(field.substr(3));
        else if (field.starts_with("fl:"))
            d.flags.emplace_back(field.substr(3));
        i = end;
    }
    return d;
}

// The Czech dictionary's affix flags that make passive participles of verbs: T for most verbs,
// C for those whose consonant softens ("vyřídit" → "vyřízen", "zamknout" → "zamčen").
bool participle_flag(const std::string& flag) { return flag == "T" || flag == "C"; }

bool is_infinitive(std::u32string_view w) {
    return w.size() >= 3 && (w.back() == U't' || ends_with(w, U"ci"));
}

// Infinitives an irregular short participle listed on its own may belong to ("psán" → "psát",
// "přijat" → "přijmout", "nalezen" → "nalézt", "odveden" → "odvést").
std::vector<std::u32string> infinitives_of(std::u32string_view base) {
    std::vector<std::u32string> out;
    auto add = [&](std::u32string_view stem, std::u32string_view tail) {
        out.push_back(std::u32string(stem) + std::u32string(tail));
    };
    std::u32string_view s = drop(base, 2);
    if (ends_with(base, U"án")) {
        add(s, U"át");
        add(s, U"at");
    } else if (ends_with(base, U"at")) {
        add(s, U"mout");
    } else if (ends_with(base, U"it")) {
        add(s, U"ít");
    } else if (ends_with(base, U"yt")) {
        add(s, U"ýt");
    } else if (ends_with(base, U"ut")) {
        add(s, U"out");
    } else if (ends_with(base, U"et")) {
        add(s, U"ést");
        add(s, U"ít");
    } else if (ends_with(base, U"en") || ends_with(base, U"ěn")) {
        for (auto tail : {U"it", U"ít", U"et", U"ět", U"nout"}) add(s, tail);
        if (s.size() >= 3 && s[s.size() - 2] == U'e') {
            std::u32string_view head = drop(s, 2);
            char32_t c = s.back();
            if (c == U'z') add(head, U"ézt");
            if (c == U'd' || c == U't' || c == U's') {
                add(head, U"ést");
                add(head, U"ást");
            }
        }
    }
    return out;
}

}  // namespace

std::vector<bool> passive_participles(SpellChecker& dictionary,
                                      const std::vector<std::u32string_view>& words) {
    std::vector<bool> out(words.size(), false);
    std::vector<size_t> asked;
    std::vector<std::u32string_view> candidates;
    for (size_t i = 0; i < words.size(); ++i)
        if (participle_ending(words[i])) {
            asked.push_back(i);
            candidates.push_back(words[i]);
        }
    auto derivations = dictionary.derivations(candidates);

    // Irregular participles are listed as short forms of their own ("psán/ON"); such a form is
    // a participle when its feminine and neuter exist ("psána", "psáno" – unlike "povinen",
    // "povinna") and so does one of its verbs.
    struct Pending {
        size_t word;
        size_t first, count;  // its questions in `questions`
    };
    std::vector<Pending> pending;
    std::vector<std::u32string> questions;
    for (size_t k = 0; k < asked.size(); ++k) {
        std::u32string_view w = candidates[k];
        std::u32string base;
        for (const auto& line : derivations[k]) {
            Derivation d = parse_derivation(line);
            if (d.stem == w && d.flags.empty() && short_participle_base(w)) base = d.stem;
            if (d.stem.empty() || d.stem == w) continue;
            if (is_infinitive(d.stem) &&
                std::any_of(d.flags.begin(), d.flags.end(), participle_flag)) {
                out[asked[k]] = true;
                break;
            }
            if (d.stem.size() + 1 == w.size() && w.starts_with(d.stem) &&
                short_participle_base(d.stem))
                base = d.stem;
        }
        if (out[asked[k]] || base.size() < 4) continue;
        Pending p{asked[k], questions.size(), 0};
        questions.push_back(base + U"a");
        questions.push_back(base + U"o");
        for (auto& inf : infinitives_of(base)) questions.push_back(std::move(inf));
        p.count = questions.size() - p.first;
        pending.push_back(p);
    }
    auto known =
        dictionary.accepts(std::vector<std::u32string_view>(questions.begin(), questions.end()));
    for (const auto& p : pending) {
        if (!known[p.first] || !known[p.first + 1]) continue;
        for (size_t q = p.first + 2; q < p.first + p.count; ++q)
            if (known[q]) out[p.word] = true;
    }
    return out;
}

std::vector<bool> adjectival_adverbs(SpellChecker& dictionary,
                                     const std::vector<std::u32string_view>& words) {
    // The adjective each adverb may come from, with the consonant the adverb's ending softened
    // put back ("tiše" → "tichý", "krátce" → "krátký", "ostře" → "ostrý", "draze" → "drahý").
    std::vector<std::u32string> questions;
    std::vector<std::pair<size_t, size_t>> ranges(words.size(), {0, 0});
    for (size_t i = 0; i < words.size(); ++i) {
        std::u32string_view w = words[i];
        ranges[i].first = questions.size();
        if (w.size() >= 4 && (w.back() == U'e' || w.back() == U'ě')) {
            std::u32string stem(drop(w, 1));
            std::vector<std::u32string> stems{stem};
            const char32_t last = stem.back();
            std::u32string head = stem.substr(0, stem.size() - 1);
            if (last == U'š') stems.push_back(head + U"ch");
            if (last == U'c') stems.push_back(head + U"k");
            if (last == U'ř') stems.push_back(head + U"r");
            if (last == U'z') stems.push_back(head + U"h");
            for (const auto& s : stems) questions.push_back(s + U"ý");
        }
        ranges[i].second = questions.size();
    }
    auto known =
        dictionary.accepts(std::vector<std::u32string_view>(questions.begin(), questions.end()));
    std::vector<bool> out(words.size(), false);
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t q = ranges[i].first; q < ranges[i].second; ++q)
            if (known[q]) out[i] = true;
    return out;
}

std::vector<NameForm> text_names(const style_service::detail::TextFacts& f,
                                 SpellChecker& dictionary) {
    // Sentence starts: offset 0 and the end of every sentence-end run, in ascending order.
    std::vector<size_t> starts{0};
    for (const auto& r : f.sentence_ends) starts.push_back(r.end);

    std::vector<char> lower_seen(f.forms.size(), 0);
    std::vector<NameForm> forms;
    std::vector<uint32_t> form_ids;
    std::unordered_map<uint32_t, size_t> index;  // form id -> forms
    size_t p = 0;
    for (size_t i = 0; i < f.tokens.size(); ++i) {
        const auto& t = f.tokens[i];
        while (p + 1 < starts.size() && starts[p + 1] <= t.start) ++p;
        const auto first = static_cast<UChar32>(t.word[0]);
        if (u_islower(first)) {
            lower_seen[f.ids[i]] = 1;
            continue;
        }
        if (t.word.size() < 3 || !u_hasBinaryProperty(first, UCHAR_UPPERCASE)) continue;
        if (std::none_of(t.word.begin() + 1, t.word.end(),
                         [](char32_t c) { return u_islower(static_cast<UChar32>(c)); }))
            continue;
        if (t.start - starts[p] <= 2) continue;  // begins a sentence
        auto [it, fresh] = index.try_emplace(f.ids[i], forms.size());
        if (fresh) {
            forms.push_back({t.word, std::u32string(f.form(i)), 0});
            form_ids.push_back(f.ids[i]);
        }
        ++forms[it->second].count;
    }
    std::vector<std::u32string_view> lower;
    for (const auto& n : forms) lower.push_back(n.lower);
    auto known = dictionary.accepts(lower);
    std::vector<NameForm> out;
    for (size_t k = 0; k < forms.size(); ++k)
        if (!known[k] && !lower_seen[form_ids[k]]) out.push_back(std::move(forms[k]));
    return out;
}

namespace {

// Possessive and case endings of names, each removed where it fits; a word may fit several.
const std::vector<std::u32string_view> POSSESSIVE_ENDINGS = {
    U"ových", U"ovými", U"ovým", U"ovic", U"ovou", U"ová", U"ové",   U"ově",
    U"ovo",   U"ova",   U"ovu",  U"ovy",  U"ovi",  U"ův",  U"iných", U"iným",
    U"inou",  U"ina",   U"ino",  U"inu",  U"iny",  U"ině", U"in"};
const std::vector<std::u32string_view> CASE_ENDINGS = {
    U"ech", U"ích", U"ách", U"ami", U"ími", U"ého", U"ému", U"ího", U"ímu", U"ých",
    U"ým",  U"ém",  U"ou",  U"em",  U"ům",  U"ám",  U"ím",  U"mi",  U"a",   U"e",
    U"ě",   U"i",   U"o",   U"u",   U"y",   U"ů",   U"á",   U"é",   U"í",   U"ý"};

bool is_vowel(char32_t c) {
    return std::u32string_view(U"aeiouyáéíóúůýě").find(c) != std::u32string_view::npos;
}

}  // namespace

std::vector<std::u32string> name_bases(std::u32string_view lower) {
    std::vector<std::u32string> stems{std::u32string(lower)};
    auto strip = [&](std::u32string_view word, const std::vector<std::u32string_view>& endings) {
        for (auto e : endings)
            if (ends_with(word, e) && word.size() >= e.size() + 2)
                stems.emplace_back(drop(word, e.size()));
    };
    strip(lower, POSSESSIVE_ENDINGS);
    for (size_t k = 0, n = stems.size(); k < n; ++k) strip(std::u32string(stems[k]), CASE_ENDINGS);

    std::vector<std::u32string> out;
    auto add = [&](std::u32string s) {
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
    };
    for (const auto& s : stems) {
        add(s);
        if (s.size() < 2) continue;
        const char32_t last = s.back(), before = s[s.size() - 2];
        const std::u32string head = s.substr(0, s.size() - 1);
        // "vorl" → "vorel", "prokůpk" → "prokůpek", "němc" → "němec"
        if (!is_vowel(last) && !is_vowel(before)) add(head + U'e' + last);
        if (last == U'ř') add(head + U'r');
        if (last == U'z') {
            add(head + U'h');
            add(head + U'g');
        }
        if (last == U'c' || last == U'č') add(head + U'k');  // "Bětce", "Bětčin"
        // "Turyň", "Turyni": a soft consonant loses its mark before i and e
        if (last == U'ň') add(head + U'n');
        if (last == U'ť') add(head + U't');
        if (last == U'ď') add(head + U'd');
        // a diminutive in -ka is the same person ("Madlena", "Madlenko")
        if (last == U'k' && s.size() >= 4) add(head);
    }
    return out;
}

size_t edit_distance(std::u32string_view a, std::u32string_view b, size_t limit) {
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > limit) return limit + 1;
    std::vector<size_t> row(a.size() + 1);
    for (size_t i = 0; i <= a.size(); ++i) row[i] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
        size_t diagonal = row[0], best = row[0] = j;
        for (size_t i = 1; i <= a.size(); ++i) {
            size_t next =
                std::min({row[i] + 1, row[i - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = row[i];
            row[i] = next;
            best = std::min(best, next);
        }
        if (best > limit) return limit + 1;
    }
    return std::min(row[a.size()], limit + 1);
}

}  // namespace skribon::word_classes
