#pragma once
// What every style detector needs from one text, computed once per analysis and shared:
// word tokens with their lower-case forms (interned), paragraph segments, sentence ends and
// runs of regex word characters, each also indexed by paragraph segment.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/repetition_hits.hpp"
#include "analysis/style_service.hpp"

namespace skribon::style_service::detail {

struct TextFacts {
    explicit TextFacts(std::u32string_view text);
    TextFacts(const TextFacts&) = delete;
    TextFacts& operator=(const TextFacts&) = delete;

    std::u32string_view text;

    std::vector<WordToken> tokens;
    // Interned full lower-case forms: token i has the form forms[ids[i]].
    std::vector<uint32_t> ids;
    std::vector<const std::u32string*> forms;

    ParagraphIndex paragraphs;
    // Maximal runs of regex word characters (letters, numerics, "_").
    std::vector<Span> word_runs;
    std::vector<Span> sentence_ends;

    // For segment k, the items starting inside it are [first[k], first[k + 1]).
    std::vector<size_t> seg_first_token;
    std::vector<size_t> seg_first_run;
    std::vector<size_t> seg_first_end;

    // Sentence spans of every segment, made once by the first rhythm detector that needs them.
    mutable std::optional<std::vector<std::vector<SentenceSpan>>> sentence_spans;

    std::u32string_view form(size_t token) const { return *forms[ids[token]]; }
    // The id of a lower-case form, if some token of the text has it.
    std::optional<uint32_t> find(std::u32string_view lower) const;
    // For each interned form, whether it is in the set.
    std::vector<char> member_of(const std::unordered_set<std::u32string>& set) const;

  private:
    uint32_t intern(std::u32string_view lower);
    std::optional<uint32_t> find(std::u32string_view lower, uint64_t tag) const;

    std::deque<std::u32string> storage_;  // the forms; a deque keeps their addresses
    // Open addressing: (hash << 32) | (id + 1) per slot, 0 for an empty slot.
    std::vector<uint64_t> slots_;
};

// Simple case folding with a fast path for ASCII, as case-insensitive matching compares.
char32_t fold(char32_t c);

// A finding located at [start, end) with the context snippet of the given radius.
Finding located_finding(const TextFacts& f, std::string category, std::u32string_view shown,
                        size_t start, size_t end, size_t radius, std::string note);
Finding located_finding(std::u32string_view text, const ParagraphIndex& paragraphs,
                        std::string category, std::u32string_view shown, size_t start, size_t end,
                        size_t radius, std::string note);
// The first `limit` code points, followed by "…" when there are more.
std::u32string truncated(std::u32string_view s, size_t limit);

// Detector bodies over prepared facts; the public functions build the facts and call these.
std::vector<Finding> repetitions(const TextFacts& f, size_t window, size_t min_len);
std::vector<Finding> phrase_repetitions(const TextFacts& f, size_t length, size_t window);
// The same, each finding handed on as it is found: a text of one word repeated has one of
// these per word, and a caller that writes them out need not hold them all.
using FindingSink = std::function<void(Finding&&)>;
void repetitions(const TextFacts& f, size_t window, size_t min_len, const FindingSink& emit);
void phrase_repetitions(const TextFacts& f, size_t length, size_t window, const FindingSink& emit);
// Whether the check of the table with this key can hand its findings on one at a time (the
// checks whose findings grow with the text's words), and running it so, as the table runs it.
bool can_stream(std::string_view key);
void stream_check(std::string_view key, const TextFacts& f, const FindingSink& emit);
// The same scans handing on hits; the findings above are made of these.
using HitSink = std::function<void(const RepetitionHit&)>;
void repetition_hits(const TextFacts& f, size_t window, size_t min_len, const HitSink& emit);
void phrase_repetition_hits(const TextFacts& f, size_t length, size_t window, const HitSink& emit);
void stream_hits(std::string_view key, const TextFacts& f, const HitSink& emit);
std::vector<Finding> crutch_words(const TextFacts& f, const std::set<std::u32string>& extra);
std::vector<Finding> cliches(const TextFacts& f, const std::vector<std::u32string>& extra);
std::vector<Finding> dialogue_tags(const TextFacts& f, SpellChecker* dictionary);
std::vector<Finding> passive_voice(const TextFacts& f, SpellChecker* dictionary);
std::vector<Finding> sentence_monotony(const TextFacts& f);
std::vector<Finding> long_sentences(const TextFacts& f);
DensityReport demonstrative_pronouns(const TextFacts& f);
DensityReport being_verb(const TextFacts& f);
DensityReport adjective_density(const TextFacts& f);
std::vector<Finding> name_consistency(const TextFacts& f, SpellChecker* dictionary);

}  // namespace skribon::style_service::detail
