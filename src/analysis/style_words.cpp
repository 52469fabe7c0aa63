// Word and phrase detectors: repeated words and phrases, crutch words, stock phrases,
// dialogue tags and passive constructions.
#include <unicode/uchar.h>

#include <algorithm>
#include <map>

#include "analysis/style_detail.hpp"
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"
#include "analysis/word_classes.hpp"
#include "core/numbers.hpp"
#include "core/unicode.hpp"

namespace skribon::style_service {

namespace detail {

namespace {

// These fixed Czech notes are attached to every finding of the matching check.
const std::string CRUTCH_NOTE = "Berličkové slovo.";
const std::string CLICHE_NOTE = "Otřepané spojení.";
const std::string DIALOGUE_NOTE =
    "Návyková dialogová značka (řekl/pravil + příslovce) – zvaž, zda to, jak postava mluví, "
    "neukázat raději v ději.";
const std::string PASSIVE_NOTE = "Možná trpná konstrukce (heuristika, ověř ručně).";

// "po 1 slově", "po 3 slovech": the distance of a repetition as its note says it.
std::string after_words(size_t distance) {
    // The few and many forms are the same word, so only the singular form differs from the rest.
    auto n = static_cast<long long>(distance);
    return "po " + std::to_string(n) + " " + plural_cs(n, "slově", "slovech", "slovech");
}

// The checks and hit_category share these category names, so findings rebuilt from stored hits
// carry the same category.
const char* const WORD_CATEGORY = "opakovani";
const char* const PHRASE_CATEGORY = "opakovani_fraze";

// Repetitions are found as hits and made findings here, so a caller that keeps the hits
// (style_service::hit_finding) gets the very findings the check returns.
Finding repetition_finding(std::u32string_view text, const ParagraphIndex& paragraphs, bool phrase,
                           const RepetitionHit& hit) {
    // The repeated occurrence is shown and located. The earlier one is kept only as its paragraph,
    // its offset in it and its length, which is enough to mark it as well.
    std::u32string_view shown = text.substr(hit.start, hit.end - hit.start);
    Finding out = located_finding(text, paragraphs, phrase ? PHRASE_CATEGORY : WORD_CATEGORY, shown,
                                  hit.start, hit.end, 40,
                                  (phrase ? "Fráze „" : "Slovo „") + to_utf8(shown) +
                                      "“ se opakuje " + after_words(hit.distance) + ".");
    out.shape = Finding::Shape::kRepetition;
    auto [pp, po] = paragraphs.locate(hit.prev_start);
    out.prev_para = pp;
    out.prev_para_offset = po;
    out.prev_len = static_cast<long>(hit.prev_end - hit.prev_start);
    return out;
}

// Positions and distances are narrowed to 32-bit values to fit the hit.
RepetitionHit hit_of(size_t start, size_t end, size_t prev_start, size_t prev_end,
                     size_t distance) {
    return {static_cast<uint32_t>(start), static_cast<uint32_t>(end),
            static_cast<uint32_t>(prev_start), static_cast<uint32_t>(prev_end),
            static_cast<uint32_t>(distance)};
}

// Content words: long enough and not a stopword.
std::vector<char> content_words(const TextFacts& f, size_t min_len) {
    // The result is indexed by form id, so each form is judged once rather than once per token.
    // Length is counted in code points of the form.
    std::vector<char> stop = f.member_of(REPETITION_STOPWORDS);
    std::vector<char> out(f.forms.size());
    for (size_t id = 0; id < f.forms.size(); ++id)
        out[id] = f.forms[id]->size() >= min_len && !stop[id];
    return out;
}

// An empty or inverted range does not count as spacing, so two touching tokens are not separated
// by spaces.
bool only_space_between(std::u32string_view text, size_t from, size_t to) {
    if (from >= to) return false;
    for (size_t k = from; k < to; ++k)
        if (!is_space(text[k])) return false;
    return true;
}

}  // namespace

// Collects, in token order, the findings that the sink overload emits.
std::vector<Finding> repetitions(const TextFacts& f, size_t window, size_t min_len) {
    std::vector<Finding> out;
    repetitions(f, window, min_len, [&](Finding&& finding) { out.push_back(std::move(finding)); });
    return out;
}

void repetitions(const TextFacts& f, size_t window, size_t min_len, const FindingSink& emit) {
    repetition_hits(f, window, min_len, [&](const RepetitionHit& hit) {
        emit(repetition_finding(f.text, f.paragraphs, false, hit));
    });
}

// Only the latest earlier occurrence of each content form is remembered. A word used three times
// within the window therefore gives two hits, each pointing to the occurrence just before it. The
// distance counts every token in between, stopwords and short words included. With window 25,
// occurrences at tokens 10 and 35 hit, while occurrences at 10 and 36 do not.
void repetition_hits(const TextFacts& f, size_t window, size_t min_len, const HitSink& emit) {
    std::vector<char> counted = content_words(f, min_len);
    struct Last {
        size_t number = 0, start = 0, end = 0;
        bool seen = false;
    };
    std::vector<Last> last(f.forms.size());
    for (size_t i = 0; i < f.tokens.size(); ++i) {
        uint32_t id = f.ids[i];
        if (!counted[id]) continue;
        const WordToken& t = f.tokens[i];
        Last& prev = last[id];
        if (prev.seen && i - prev.number <= window)
            emit(hit_of(t.start, t.end, prev.start, prev.end, i - prev.number));
        // The occurrence is recorded as the latest whether or not it hit, so the next distance is
        // measured from it.
        prev = {i, t.start, t.end, true};
    }
}

namespace {

// The scan over phrases, with a phrase's key made from its words' interned forms by `key_of`.
template <typename Key, typename KeyOf>
void scan_phrases(const TextFacts& f, size_t length, size_t window, KeyOf key_of,
                  const HitSink& emit) {
    // Phrase content words use a fixed minimum length of 4, independent of the word check's
    // min_len.
    std::vector<char> content = content_words(f, 4);
    struct Last {
        size_t i, start, end;
    };
    std::unordered_map<Key, Last> last;
    last.reserve(f.tokens.size() / 2);
    const size_t n = f.tokens.size();
    size_t i = 0;
    // A length of 0 scans nothing. Otherwise, each window of `length` consecutive tokens is tried,
    // whatever punctuation or paragraph break lies between them.
    while (length > 0 && i + length <= n) {
        size_t contents = 0;
        for (size_t k = i; k < i + length; ++k) contents += content[f.ids[k]];
        // With PHRASE_MIN_CONTENT_WORDS at 2 and the usual length of 2, both words must be content
        // words.
        if (contents < PHRASE_MIN_CONTENT_WORDS) {
            ++i;
            continue;
        }
        size_t start = f.tokens[i].start, end = f.tokens[i + length - 1].end;
        // The first occurrence of a key is only recorded. A later one within `window` tokens of
        // the previous start is a hit.
        auto [it, fresh] = last.try_emplace(key_of(i), Last{i, start, end});
        if (!fresh && i - it->second.i <= window) {
            emit(hit_of(start, end, it->second.start, it->second.end, i - it->second.i));
            it->second = {i, start, end};
            i += length;  // the phrase beginning at this one's second word is not examined
            continue;
        }
        // Outside the window, the occurrence still becomes the latest. A phrase used every 70
        // tokens with window 60 therefore never hits.
        it->second = {i, start, end};
        ++i;
    }
}

}  // namespace

std::vector<Finding> phrase_repetitions(const TextFacts& f, size_t length, size_t window) {
    std::vector<Finding> out;
    phrase_repetitions(f, length, window,
                       [&](Finding&& finding) { out.push_back(std::move(finding)); });
    return out;
}

void phrase_repetitions(const TextFacts& f, size_t length, size_t window, const FindingSink& emit) {
    phrase_repetition_hits(f, length, window, [&](const RepetitionHit& hit) {
        emit(repetition_finding(f.text, f.paragraphs, true, hit));
    });
}

void phrase_repetition_hits(const TextFacts& f, size_t length, size_t window, const HitSink& emit) {
    if (length == 2)  // the usual length: two form ids make an exact 64-bit key
        return scan_phrases<uint64_t>(
            f, length, window, [&](size_t i) { return (uint64_t{f.ids[i]} << 32) | f.ids[i + 1]; },
            emit);
    // Other lengths key on the id sequence itself, one char32_t per id, which stays exact for any
    // length.
    scan_phrases<std::u32string>(
        f, length, window,
        [&](size_t i) {
            std::u32string key;
            for (size_t k = i; k < i + length; ++k) key.push_back(static_cast<char32_t>(f.ids[k]));
            return key;
        },
        emit);
}

std::vector<Finding> crutch_words(const TextFacts& f, const std::set<std::u32string>& extra) {
    // Entries of one word are looked up by form; entries of several words (one space between
    // them) match consecutive tokens separated by whitespace within one paragraph.
    std::set<std::u32string> entries(CRUTCH_WORDS.begin(), CRUTCH_WORDS.end());
    entries.insert(extra.begin(), extra.end());
    WordSet single;
    std::map<uint32_t, std::vector<std::vector<uint32_t>>> multi;  // by first word's form
    std::unordered_map<std::u32string_view, uint32_t> id_of;
    // Maps each form's text to its id. The keys are views into the facts' forms, so they are valid
    // only while `f` lives.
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
        // Multi-word entries are filed under their first word's id, so the token loop finds them
        // in one lookup.
        if (!ids.empty()) multi[ids[0]].push_back(std::move(ids));
    }
    // Entries that share a first word are tried shortest first, and entries of equal length keep
    // the set's order.
    for (auto& [id, list] : multi)
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a.size() < b.size(); });

    std::vector<char> is_single = f.member_of(single);
    std::vector<Finding> out;
    for (size_t i = 0; i < f.tokens.size(); ++i) {
        const WordToken& t = f.tokens[i];
        // A single-word hit does not stop the multi-word check at the same token. The words inside
        // a multi-word hit are also still checked alone, so "tak nějak" yields the pair and also
        // "nějak" by itself.
        if (is_single[f.ids[i]])
            out.push_back(located_finding(f, "berlickove_slovo", t.word, t.start, t.end, 40,
                                          CRUTCH_NOTE));
        auto it = multi.find(f.ids[i]);
        if (it == multi.end()) continue;
        for (const auto& ids : it->second) {
            // An entry that would run past the last token cannot match here.
            if (i + ids.size() > f.tokens.size()) continue;
            bool ok = true;
            // The first word already matched through the map. Each later word must carry the
            // entry's id and be separated from the previous word by whitespace only, with no blank
            // line (\n\n) in that gap.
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
            // The code enters the position of U+0130 twice, so both lowered characters map back to
            // it. In "İx", lowered positions 0, 1 and 2 map to 0, 0 and 1.
            orig.push_back(i);
            if (text[i] == 0x130) orig.push_back(i);
        }
        if (orig.size() != lowered.size()) {  // not expected of full lower-casing
            orig.resize(lowered.size());
            // If the sizes still differ, each lowered position maps to itself, clamped to the last
            // text position.
            for (size_t q = 0; q < lowered.size(); ++q) orig[q] = std::min(q, text.size() - 1);
        }
    }
    const size_t length = special ? lowered.size() : text.size();
    auto lower_at = [&](size_t q) -> char32_t {
        if (special) return lowered[q];
        char32_t c = text[q];
        // ASCII capitals are lowered by a fixed offset, and other characters by ICU's single code
        // point mapping.
        if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
        return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    };

    // Candidate positions by first character, gathered in one pass.
    std::vector<char32_t> firsts;
    for (auto* p : phrases)
        if (std::find(firsts.begin(), firsts.end(), (*p)[0]) == firsts.end())
            firsts.push_back((*p)[0]);
    std::vector<std::vector<size_t>> at(firsts.size());
    // ASCII first characters are found through this table in one step, and other characters by a
    // linear search over `firsts`.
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
        // The character is always found, because every phrase's first character was added to
        // `firsts`.
        size_t k = std::find(firsts.begin(), firsts.end(), phrase[0]) - firsts.begin();
        size_t from = 0;
        // Positions are ascending. `from` skips positions inside the previous hit of the same
        // phrase, so one phrase's hits never overlap, while different phrases are matched
        // independently.
        for (size_t q : at[k]) {
            if (q < from || q + phrase.size() > length) continue;
            size_t m = 1;
            while (m < phrase.size() && lower_at(q + m) == phrase[m]) ++m;
            if (m < phrase.size()) continue;
            size_t qe = q + phrase.size();
            // Reported positions are in the original text. The end is the last matched character's
            // position plus one, so a hit that ends inside the expansion of U+0130 covers the
            // whole character.
            size_t start = special ? orig[q] : q;
            size_t end = special ? orig[qe - 1] + 1 : qe;
            out.push_back(located_finding(f, "kliše", text.substr(start, end - start), start, end,
                                          40, CLICHE_NOTE));
            from = qe;
        }
    }
    return out;
}

namespace {

// Spaces only, and no paragraph break, between two positions.
bool spaced_within_paragraph(std::u32string_view text, size_t from, size_t to) {
    return only_space_between(text, from, to) &&
           text.substr(from, to - from).find(U"\n\n") == std::u32string_view::npos;
}

// The straight double quote and both guillemets are accepted as both opening and closing marks,
// while ’ and ‘ only close.
bool is_closing_quote(char32_t c) {
    return c == U'“' || c == U'‘' || c == U'"' || c == U'»' || c == U'«' || c == U'’';
}
bool is_opening_quote(char32_t c) {
    return c == U'„' || c == U'‚' || c == U'"' || c == U'»' || c == U'«';
}
// En dash, em dash and hyphen-minus all count as a speech dash.
bool is_dash(char32_t c) { return c == U'–' || c == U'—' || c == U'-'; }

// Whether the verb at [verb_start, …) with its adverb ending at `tag_end` tags direct speech:
// the speech ends right before it („…,“ řekl tiše / – Ano, – řekl tiše) or opens right after
// it (řekl tiše: „…“).
bool tags_speech(std::u32string_view text, size_t verb_start, size_t tag_end) {
    // Going backward, only spaces on the same line are skipped, so a quote or dash that ends the
    // previous line does not tag this verb.
    size_t k = verb_start;
    while (k > 0 && is_space(text[k - 1]) && text[k - 1] != U'\n') --k;
    if (k > 0 && (is_closing_quote(text[k - 1]) || is_dash(text[k - 1]))) return true;
    // Going forward, after the adverb and any spaces on its line, a colon must follow. After the
    // colon, any whitespace, newlines included, may come before the opening quote or dash.
    k = tag_end;
    while (k < text.size() && is_space(text[k]) && text[k] != U'\n') ++k;
    if (k >= text.size() || text[k] != U':') return false;
    ++k;
    while (k < text.size() && is_space(text[k])) ++k;
    return k < text.size() && (is_opening_quote(text[k]) || is_dash(text[k]));
}

}  // namespace

std::vector<Finding> dialogue_tags(const TextFacts& f, SpellChecker* dictionary) {
    std::vector<char> verb = f.member_of(SPEECH_VERBS);
    std::vector<char> not_manner = f.member_of(NOT_MANNER_ADVERBS);
    // The word after a speech verb is a manner adverb when it ends like one and, with the
    // dictionary at hand, comes from an adjective (not "ženě" or "mně").
    std::vector<size_t> pairs;  // token of the verb
    std::vector<std::u32string_view> adverbs;
    for (size_t i = 0; i + 1 < f.tokens.size(); ++i) {
        // The adverb candidate is always the very next token. Listed words such as "konečně" are
        // dropped before the ending test.
        if (!verb[f.ids[i]] || not_manner[f.ids[i + 1]]) continue;
        std::u32string_view next = f.form(i + 1);
        // The candidate needs at least four code points and must end in ě. It may also end in e,
        // but only when a dictionary can confirm the word class, so without one "řekl tiše" is not
        // considered.
        const bool ending =
            next.size() >= 4 && (next.back() == U'ě' || (dictionary && next.back() == U'e'));
        if (!ending) continue;
        // Verb and adverb must be separated by whitespace only, within one paragraph.
        if (!spaced_within_paragraph(f.text, f.tokens[i].end, f.tokens[i + 1].start)) continue;
        if (!tags_speech(f.text, f.tokens[i].start, f.tokens[i + 1].end)) continue;
        pairs.push_back(i);
        adverbs.push_back(next);
    }
    std::vector<bool> manner(adverbs.size(), true);
    // Without a dictionary, every candidate that passed the ending and speech tests is reported.
    // With one, the dictionary answers for each collected adverb, in the order collected.
    if (dictionary) manner = word_classes::adjectival_adverbs(*dictionary, adverbs);
    std::vector<Finding> out;
    for (size_t k = 0; k < pairs.size(); ++k) {
        if (!manner[k]) continue;
        size_t start = f.tokens[pairs[k]].start, end = f.tokens[pairs[k] + 1].end;
        out.push_back(located_finding(f, "dialogova_znacka", f.text.substr(start, end - start),
                                      start, end, 40, DIALOGUE_NOTE));
    }
    return out;
}

std::vector<Finding> passive_voice(const TextFacts& f, SpellChecker* dictionary) {
    if (!dictionary) return {};  // only the dictionary tells a participle from an adjective
    std::vector<char> being = f.member_of(PASSIVE_AUXILIARIES);
    std::vector<char> gap = f.member_of(PASSIVE_GAP_WORDS);
    auto may_stand_between = [&](size_t j) {
        std::u32string_view w = f.form(j);
        return gap[f.ids[j]] || (w.size() >= 5 && w.back() == U'ě');  // "pečlivě", "řádně"
    };
    // Each auxiliary with the first word after it that is not a clitic or adverb.
    std::vector<std::pair<size_t, size_t>> pairs;
    std::vector<uint32_t> asked;
    // `queued` marks form ids already in `asked`, so the dictionary is asked about each distinct
    // form only once.
    std::vector<char> queued(f.forms.size(), 0);
    for (size_t i = 0; i < f.tokens.size(); ++i) {
        if (!being[f.ids[i]]) continue;
        size_t j = i + 1;
        // Up to PASSIVE_MAX_GAP (3) words may stand between the auxiliary and the candidate, so
        // tokens i + 1 to i + 4 are tried. In "bylo to již vyplněno", the gap words "to" and "již"
        // are passed over and "vyplněno" becomes the candidate.
        for (; j < f.tokens.size() && j <= i + 1 + PASSIVE_MAX_GAP; ++j) {
            // Punctuation or a blank line ends the search with no candidate, and so does a fourth
            // gap word in a row.
            if (!spaced_within_paragraph(f.text, f.tokens[j - 1].end, f.tokens[j].start)) break;
            // An auxiliary is never passed over as a gap word; it becomes the candidate, and the
            // dictionary decides.
            if (may_stand_between(j) && !being[f.ids[j]]) continue;
            pairs.emplace_back(i, j);
            if (!queued[f.ids[j]]) {
                queued[f.ids[j]] = 1;
                asked.push_back(f.ids[j]);
            }
            break;
        }
    }
    std::vector<std::u32string_view> words;
    for (uint32_t id : asked) words.push_back(*f.forms[id]);
    std::vector<bool> answers = word_classes::passive_participles(*dictionary, words);
    std::vector<char> participle(f.forms.size(), 0);
    // Answers are spread back onto form ids, so each pair is judged by its candidate's form.
    for (size_t k = 0; k < asked.size(); ++k) participle[asked[k]] = answers[k];

    std::vector<Finding> out;
    size_t taken_until = 0;  // findings do not overlap
    for (auto [i, j] : pairs) {
        // `taken_until` is a token index. A pair whose auxiliary lies inside the last reported
        // finding is skipped. Pairs come in auxiliary order, so checking against the last finding
        // is enough.
        if (i < taken_until || !participle[f.ids[j]]) continue;
        size_t start = f.tokens[i].start, end = f.tokens[j].end;
        out.push_back(located_finding(f, "trpny_rod", f.text.substr(start, end - start), start, end,
                                      40, PASSIVE_NOTE));
        taken_until = j + 1;
    }
    return out;
}

}  // namespace detail

// Maps a check's JSON key to its stored hit list; any other key gives null.
std::vector<RepetitionHit>* RepetitionHits::of(std::string_view key) {
    if (key == "repetitions") return &repetitions;
    if (key == "phrase_repetitions") return &phrase_repetitions;
    return nullptr;
}

// Every key other than "phrase_repetitions" falls back to the word category.
std::string_view hit_category(std::string_view key) {
    return key == "phrase_repetitions" ? detail::PHRASE_CATEGORY : detail::WORD_CATEGORY;
}

// Rebuilds a finding from a stored hit exactly as the repetition checks build it.
Finding hit_finding(std::string_view key, std::u32string_view text,
                    const ParagraphIndex& paragraphs, const RepetitionHit& hit) {
    return detail::repetition_finding(text, paragraphs, key == "phrase_repetitions", hit);
}

// Each one-off call builds its own facts for the text, while the overloads that take facts reuse
// them.
std::vector<Finding> detect_repetitions(std::u32string_view text, size_t window, size_t min_len) {
    return detail::repetitions(detail::TextFacts(text), window, min_len);
}

std::vector<Finding> detail::detect_phrase_repetitions(std::u32string_view text, size_t length,
                                                       size_t window) {
    return detail::phrase_repetitions(detail::TextFacts(text), length, window);
}

// Reports every token whose form is in `wordset`, showing the token's own text at its position.
std::vector<Finding> detail::_wordlist_occurrences(std::u32string_view text, const WordSet& wordset,
                                                   const std::string& category,
                                                   const std::string& note) {
    detail::TextFacts f(text);
    std::vector<char> member = f.member_of(wordset);
    std::vector<Finding> out;
    for (size_t i = 0; i < f.tokens.size(); ++i)
        if (member[f.ids[i]])
            out.push_back(detail::located_finding(f, category, f.tokens[i].word, f.tokens[i].start,
                                                  f.tokens[i].end, 40, note));
    return out;
}

// Like the other detect_ functions, this one builds fresh facts per call and runs the same check
// used with shared facts.
std::vector<Finding> detail::detect_crutch_words(std::u32string_view text,
                                                 const std::set<std::u32string>& extra_words) {
    return detail::crutch_words(detail::TextFacts(text), extra_words);
}

std::vector<Finding> detail::detect_cliches(std::u32string_view text,
                                            const std::vector<std::u32string>& extra_phrases) {
    return detail::cliches(detail::TextFacts(text), extra_phrases);
}

std::vector<Finding> detail::detect_dialogue_tags(std::u32string_view text,
                                                  SpellChecker* dictionary) {
    return detail::dialogue_tags(detail::TextFacts(text), dictionary);
}

std::vector<Finding> detail::detect_passive_voice(std::u32string_view text,
                                                  SpellChecker* dictionary) {
    return detail::passive_voice(detail::TextFacts(text), dictionary);
}

}  // namespace skribon::style_service
