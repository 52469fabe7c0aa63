// Word and phrase detectors: repeated words and phrases, crutch words, stock phrases,
// dialogue tags and passive constructions.
#include <unicode/uchar.h>

#include <algorithm>
#include <map>

#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"
#include "core/numbers.hpp"
#include "core/unicode.hpp"

namespace skribon::style_service {

namespace detail {

namespace {

const std::string CRUTCH_NOTE = "Berličkové slovo.";
const std::string CLICHE_NOTE = "Otřepané spojení.";
const std::string DIALOGUE_NOTE =
    "Návyková dialogová značka (řekl/pravil + příslovce) – zvaž, zda to, jak postava mluví, "
    "neukázat raději v ději.";
const std::string PASSIVE_NOTE = "Možná trpná konstrukce (heuristika, ověř ručně).";

// "po 1 slově", "po 3 slovech": the distance of a repetition as its note says it.
std::string after_words(size_t distance) {
    auto n = static_cast<long long>(distance);
    return "po " + std::to_string(n) + " " + plural_cs(n, "slově", "slovech", "slovech");
}

Finding repetition_finding(const TextFacts& f, std::string category, size_t start, size_t end,
                           size_t prev_start, size_t prev_end, std::string note) {
    Finding out = located_finding(f, std::move(category), f.text.substr(start, end - start),
                                  start, end, 40, std::move(note));
    out.shape = Finding::Shape::kRepetition;
    auto [pp, po] = f.paragraphs.locate(prev_start);
    out.prev_para = pp;
    out.prev_para_offset = po;
    out.prev_len = static_cast<long>(prev_end - prev_start);
    return out;
}

// Content words: long enough and not a stopword.
std::vector<char> content_words(const TextFacts& f, size_t min_len) {
    std::vector<char> stop = f.member_of(REPETITION_STOPWORDS);
    std::vector<char> out(f.forms.size());
    for (size_t id = 0; id < f.forms.size(); ++id)
        out[id] = f.forms[id]->size() >= min_len && !stop[id];
    return out;
}

// Whether the run, folded, equals one of the (already folded) forms.
bool run_is_one_of(std::u32string_view run, const std::vector<std::u32string_view>& forms) {
    char32_t first = fold(run[0]);
    for (auto form : forms) {
        if (form.size() != run.size() || form[0] != first) continue;
        size_t k = 0;
        while (k < run.size() && fold(run[k]) == form[k]) ++k;
        if (k == run.size()) return true;
    }
    return false;
}

bool only_space_between(std::u32string_view text, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t k = from; k < to; ++k)
        if (!is_space(text[k])) return false;
    return true;
}

// A speech or "být" verb as a whole word, whitespace, then the next word accepted by `tail_ok`:
// leftmost, non-overlapping, as the reference patterns match.
template <typename TailOk>
std::vector<Finding> verb_then_word(const TextFacts& f,
                                    const std::vector<std::u32string_view>& verbs,
                                    TailOk tail_ok, const std::string& category,
                                    const std::string& note) {
    std::vector<Finding> out;
    const auto& runs = f.word_runs;
    for (size_t r = 0; r + 1 < runs.size(); ++r) {
        std::u32string_view verb = f.text.substr(runs[r].start, runs[r].end - runs[r].start);
        if (!run_is_one_of(verb, verbs)) continue;
        if (!only_space_between(f.text, runs[r].end, runs[r + 1].start)) continue;
        std::u32string_view next =
            f.text.substr(runs[r + 1].start, runs[r + 1].end - runs[r + 1].start);
        if (!tail_ok(next)) continue;
        size_t start = runs[r].start, end = runs[r + 1].end;
        out.push_back(
            located_finding(f, category, f.text.substr(start, end - start), start, end, 40, note));
        ++r;  // the next match may not begin inside this one
    }
    return out;
}

}  // namespace

std::vector<Finding> repetitions(const TextFacts& f, size_t window, size_t min_len) {
    std::vector<char> counted = content_words(f, min_len);
    struct Last {
        size_t number = 0, start = 0, end = 0;
        bool seen = false;
    };
    std::vector<Last> last(f.forms.size());
    std::vector<Finding> out;
    for (size_t i = 0; i < f.tokens.size(); ++i) {
        uint32_t id = f.ids[i];
        if (!counted[id]) continue;
        const WordToken& t = f.tokens[i];
        Last& prev = last[id];
        if (prev.seen && i - prev.number <= window) {
            size_t distance = i - prev.number;
            out.push_back(repetition_finding(
                f, "opakovani", t.start, t.end, prev.start, prev.end,
                "Slovo „" + to_utf8(t.word) + "“ se opakuje " + after_words(distance) + "."));
        }
        prev = {i, t.start, t.end, true};
    }
    return out;
}

namespace {

// The scan over phrases, with a phrase's key made from its words' interned forms by `key_of`.
template <typename Key, typename KeyOf>
std::vector<Finding> scan_phrases(const TextFacts& f, size_t length, size_t window,
                                  KeyOf key_of) {
    std::vector<char> content = content_words(f, 4);
    struct Last {
        size_t i, start, end;
    };
    std::unordered_map<Key, Last> last;
    last.reserve(f.tokens.size() / 2);
    std::vector<Finding> out;
    const size_t n = f.tokens.size();
    size_t i = 0;
    while (length > 0 && i + length <= n) {
        size_t contents = 0;
        for (size_t k = i; k < i + length; ++k) contents += content[f.ids[k]];
        if (contents < PHRASE_MIN_CONTENT_WORDS) {
            ++i;
            continue;
        }
        size_t start = f.tokens[i].start, end = f.tokens[i + length - 1].end;
        auto [it, fresh] = last.try_emplace(key_of(i), Last{i, start, end});
        if (!fresh && i - it->second.i <= window) {
            size_t distance = i - it->second.i;
            std::u32string_view shown = f.text.substr(start, end - start);
            out.push_back(repetition_finding(
                f, "opakovani_fraze", start, end, it->second.start, it->second.end,
                "Fráze „" + to_utf8(shown) + "“ se opakuje " + after_words(distance) + "."));
            it->second = {i, start, end};
            i += length;  // the phrase beginning at this one's second word is not examined
            continue;
        }
        it->second = {i, start, end};
        ++i;
    }
    return out;
}

}  // namespace

std::vector<Finding> phrase_repetitions(const TextFacts& f, size_t length, size_t window) {
    if (length == 2)  // the usual length: two form ids make an exact 64-bit key
        return scan_phrases<uint64_t>(f, length, window, [&](size_t i) {
            return (uint64_t{f.ids[i]} << 32) | f.ids[i + 1];
        });
    return scan_phrases<std::u32string>(f, length, window, [&](size_t i) {
        std::u32string key;
        for (size_t k = i; k < i + length; ++k) key.push_back(static_cast<char32_t>(f.ids[k]));
        return key;
    });
}

std::vector<Finding> crutch_words(const TextFacts& f, const std::set<std::u32string>& extra) {
    // Entries of one word are looked up by form; entries of several words (one space between
    // them) match consecutive tokens separated by whitespace within one paragraph.
    std::set<std::u32string> entries(CRUTCH_WORDS.begin(), CRUTCH_WORDS.end());
    entries.insert(extra.begin(), extra.end());
    WordSet single;
    std::map<uint32_t, std::vector<std::vector<uint32_t>>> multi;  // by first word's form
    std::unordered_map<std::u32string_view, uint32_t> id_of;
    for (uint32_t id = 0; id < f.forms.size(); ++id) id_of.emplace(*f.forms[id], id);
    for (const auto& e : entries) {
        if (e.find(U' ') == std::u32string::npos) {
            single.insert(e);
            continue;
        }
        std::vector<uint32_t> ids;
        for (auto piece : split_exact(e, U" ")) {
            auto it = id_of.find(piece);
            if (it == id_of.end()) {
                ids.clear();  // a word that never occurs (or an empty piece): cannot match
                break;
            }
            ids.push_back(it->second);
        }
        if (!ids.empty()) multi[ids[0]].push_back(std::move(ids));
    }
    for (auto& [id, list] : multi)
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a.size() < b.size(); });

    std::vector<char> is_single = f.member_of(single);
    std::vector<Finding> out;
    for (size_t i = 0; i < f.tokens.size(); ++i) {
        const WordToken& t = f.tokens[i];
        if (is_single[f.ids[i]])
            out.push_back(located_finding(f, "berlickove_slovo", t.word, t.start, t.end, 40,
                                          CRUTCH_NOTE));
        auto it = multi.find(f.ids[i]);
        if (it == multi.end()) continue;
        for (const auto& ids : it->second) {
            if (i + ids.size() > f.tokens.size()) continue;
            bool ok = true;
            for (size_t k = 1; ok && k < ids.size(); ++k) {
                const WordToken& a = f.tokens[i + k - 1];
                const WordToken& b = f.tokens[i + k];
                std::u32string_view gap = f.text.substr(a.end, b.start - a.end);
                ok = f.ids[i + k] == ids[k] && only_space_between(f.text, a.end, b.start) &&
                     gap.find(U"\n\n") == std::u32string_view::npos;
            }
            if (!ok) continue;
            size_t start = t.start, end = f.tokens[i + ids.size() - 1].end;
            out.push_back(located_finding(f, "berlickove_slovo",
                                          f.text.substr(start, end - start), start, end, 40,
                                          CRUTCH_NOTE));
        }
    }
    return out;
}

std::vector<Finding> cliches(const TextFacts& f, const std::vector<std::u32string>& extra) {
    std::vector<const std::u32string*> phrases;
    for (const auto& p : CLICHES) phrases.push_back(&p);
    for (const auto& p : extra)
        if (!p.empty()) phrases.push_back(&p);  // an empty phrase would match everywhere

    // Phrases are searched in the lower-cased text and reported in the text itself. Only
    // U+0130 lower-cases to more than one code point, and only capital sigma depends on its
    // neighbours; without them the lower-cased text is the text lowered character by
    // character, position for position, and need not be built.
    const std::u32string_view text = f.text;
    const bool special = text.find_first_of(U"\u0130\u03A3") != std::u32string_view::npos;
    std::u32string lowered;
    std::vector<size_t> orig;  // lower-cased position -> position in the text
    if (special) {
        lowered = to_lower(text);
        // A hit that touches the two-character expansion of U+0130 covers that character.
        for (size_t i = 0; i < text.size(); ++i) {
            orig.push_back(i);
            if (text[i] == 0x130) orig.push_back(i);
        }
        if (orig.size() != lowered.size()) {  // not expected of full lower-casing
            orig.resize(lowered.size());
            for (size_t q = 0; q < lowered.size(); ++q) orig[q] = std::min(q, text.size() - 1);
        }
    }
    const size_t length = special ? lowered.size() : text.size();
    auto lower_at = [&](size_t q) -> char32_t {
        if (special) return lowered[q];
        char32_t c = text[q];
        if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
        return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    };

    // Candidate positions by first character, gathered in one pass.
    std::vector<char32_t> firsts;
    for (auto* p : phrases)
        if (std::find(firsts.begin(), firsts.end(), (*p)[0]) == firsts.end())
            firsts.push_back((*p)[0]);
    std::vector<std::vector<size_t>> at(firsts.size());
    int ascii_slot[128];
    std::fill(std::begin(ascii_slot), std::end(ascii_slot), -1);
    for (size_t k = 0; k < firsts.size(); ++k)
        if (firsts[k] < 0x80) ascii_slot[firsts[k]] = static_cast<int>(k);
    for (size_t q = 0; q < length; ++q) {
        char32_t c = lower_at(q);
        if (c < 0x80) {
            if (ascii_slot[c] >= 0) at[ascii_slot[c]].push_back(q);
            continue;
        }
        for (size_t k = 0; k < firsts.size(); ++k)
            if (firsts[k] == c) {
                at[k].push_back(q);
                break;
            }
    }

    std::vector<Finding> out;
    for (auto* p : phrases) {
        const std::u32string& phrase = *p;
        size_t k = std::find(firsts.begin(), firsts.end(), phrase[0]) - firsts.begin();
        size_t from = 0;
        for (size_t q : at[k]) {
            if (q < from || q + phrase.size() > length) continue;
            size_t m = 1;
            while (m < phrase.size() && lower_at(q + m) == phrase[m]) ++m;
            if (m < phrase.size()) continue;
            size_t qe = q + phrase.size();
            size_t start = special ? orig[q] : q;
            size_t end = special ? orig[qe - 1] + 1 : qe;
            out.push_back(located_finding(f, "kliše", text.substr(start, end - start), start, end,
                                          40, CLICHE_NOTE));
            from = qe;
        }
    }
    return out;
}

std::vector<Finding> dialogue_tags(const TextFacts& f) {
    static const std::vector<std::u32string_view> verbs = {
        U"řekl",   U"řekla",  U"řekli",   U"pravil",   U"pravila",  U"odpověděl", U"odpověděla",
        U"zeptal", U"zeptala", U"zvolal", U"zvolala", U"zašeptal", U"zašeptala"};
    auto adverb = [](std::u32string_view w) { return w.size() >= 2 && fold(w.back()) == U'ě'; };
    return verb_then_word(f, verbs, adverb, "dialogova_znacka", DIALOGUE_NOTE);
}

std::vector<Finding> passive_voice(const TextFacts& f) {
    static const std::vector<std::u32string_view> verbs = {
        U"jsem", U"jsi",  U"je",    U"jsme",   U"jste",   U"jsou", U"byl",  U"byla", U"bylo",
        U"byli", U"byly", U"bude", U"budou", U"budeme", U"budete", U"budu", U"budeš"};
    // Endings án/en/ěn and t, each optionally followed by a, o, i or y.
    auto participle = [](std::u32string_view w) {
        size_t n = w.size();
        char32_t last = fold(w[n - 1]);
        size_t k = n;  // the stem before the optional vowel
        if (last == U'a' || last == U'o' || last == U'i' || last == U'y') k = n - 1;
        if (k == 0) return false;
        char32_t c = fold(w[k - 1]);
        if (c == U't') return true;
        if (c != U'n' || k < 2) return false;
        char32_t v = fold(w[k - 2]);
        return v == U'á' || v == U'e' || v == U'ě';
    };
    return verb_then_word(f, verbs, participle, "trpny_rod", PASSIVE_NOTE);
}

}  // namespace detail

std::vector<Finding> detect_repetitions(std::u32string_view text, size_t window, size_t min_len) {
    return detail::repetitions(detail::TextFacts(text), window, min_len);
}

std::vector<Finding> detect_phrase_repetitions(std::u32string_view text, size_t length,
                                               size_t window) {
    return detail::phrase_repetitions(detail::TextFacts(text), length, window);
}

std::vector<Finding> _wordlist_occurrences(std::u32string_view text, const WordSet& wordset,
                                           const std::string& category, const std::string& note) {
    detail::TextFacts f(text);
    std::vector<char> member = f.member_of(wordset);
    std::vector<Finding> out;
    for (size_t i = 0; i < f.tokens.size(); ++i)
        if (member[f.ids[i]])
            out.push_back(detail::located_finding(f, category, f.tokens[i].word, f.tokens[i].start,
                                                  f.tokens[i].end, 40, note));
    return out;
}

std::vector<Finding> detect_crutch_words(std::u32string_view text,
                                         const std::set<std::u32string>& extra_words) {
    return detail::crutch_words(detail::TextFacts(text), extra_words);
}

std::vector<Finding> detect_cliches(std::u32string_view text,
                                    const std::vector<std::u32string>& extra_phrases) {
    return detail::cliches(detail::TextFacts(text), extra_phrases);
}

std::vector<Finding> detect_dialogue_tags(std::u32string_view text) {
    return detail::dialogue_tags(detail::TextFacts(text));
}

std::vector<Finding> detect_passive_voice(std::u32string_view text) {
    return detail::passive_voice(detail::TextFacts(text));
}

}  // namespace skribon::style_service
