#pragma once
// The style checks one by one over a plain text, and the helpers they are built from. The
// program runs the checks from the table over shared facts; these serve the checks' own tests.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/style_service.hpp"

namespace skribon {
class Regex;
}

namespace skribon::style_service::detail {

// ---- Words and phrases

std::vector<Finding> detect_phrase_repetitions(std::u32string_view text,
                                               size_t length = PHRASE_LENGTH,
                                               size_t window = PHRASE_WINDOW);
// One finding per word token whose lower-case form is in `wordset` (single words only).
std::vector<Finding> _wordlist_occurrences(std::u32string_view text, const WordSet& wordset,
                                           const std::string& category, const std::string& note);
std::vector<Finding> detect_crutch_words(std::u32string_view text,
                                         const std::set<std::u32string>& extra_words = {});
std::vector<Finding> detect_cliches(std::u32string_view text,
                                    const std::vector<std::u32string>& extra_phrases = {});
// Both need the Czech dictionary to be sure of their words: without it the passive reports
// nothing and the dialogue tags take only adverbs in -ě.
std::vector<Finding> detect_dialogue_tags(std::u32string_view text,
                                          SpellChecker* dictionary = nullptr);
std::vector<Finding> detect_passive_voice(std::u32string_view text,
                                          SpellChecker* dictionary = nullptr);

// ---- Sentence rhythm

std::vector<SentenceSpan> _sentence_spans(std::u32string_view paragraph);
std::vector<Finding> _paragraph_sentence_monotony(std::u32string_view text,
                                                  std::u32string_view paragraph, size_t para_start);
std::vector<Finding> detect_sentence_monotony(std::u32string_view text);
std::vector<Finding> detect_long_sentences(std::u32string_view text);

// ---- Paragraph density

// The endings of adjectives as a pattern, the slow reference the adjective count is held to.
inline constexpr std::u32string_view ADJECTIVE_SUFFIX_RE =
    U"\\w*(ický|ická|ické|ičtí|itý|itá|ité|iví|ivý|ivá|ivé|ovský|ovská|ovské|ovští|ný|ná|né|ní|"
    U"ního|nímu|ním|ných|ným|nými)\\b";

DensityReport _paragraph_density_spikes(std::u32string_view text, const WordSet& wordset,
                                        const std::string& category, const std::string& note);
DensityReport _paragraph_density_spikes(std::u32string_view text, const Regex& pattern,
                                        const std::string& category, const std::string& note);
DensityReport detect_demonstrative_pronouns(std::u32string_view text);
DensityReport detect_being_verb(std::u32string_view text);
DensityReport detect_adjective_density(std::u32string_view text);

// ---- Name consistency

std::u32string _strip_case_suffix(std::u32string_view word, size_t min_stem_len = 3);
std::u32string _name_stem(std::u32string_view word);
// Without the dictionary no word is known to be a name, and nothing is reported.
std::vector<Finding> detect_name_consistency(std::u32string_view text, SpellChecker* dictionary);

}  // namespace skribon::style_service::detail
