#pragma once
// Style analysis of one plain text: repeated words and phrases, crutch words, stock phrases,
// dialogue tags, passive constructions, sentence rhythm, paragraph density spikes and name
// consistency, gathered into one StyleResults record. Pure functions over code points.
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "analysis/check.hpp"
#include "analysis/finding.hpp"
#include "analysis/text_model.hpp"

namespace skribon::spellcheck_service {
class SpellChecker;
}

namespace skribon::style_service {

using WordSet = std::unordered_set<std::u32string>;
using spellcheck_service::SpellChecker;

// ---- Words and phrases ---------------------------------------------------------------------

// Short function words that are never worth reporting as repetitions (also used by the term
// frequency overview).
inline const WordSet REPETITION_STOPWORDS = {
    U"a", U"i", U"k", U"o", U"s", U"u", U"v", U"z",
    U"co", U"do", U"je", U"já", U"my", U"na", U"od", U"on", U"po", U"se", U"si", U"ta", U"ti",
    U"to", U"tu", U"ty", U"vy", U"za", U"ze", U"že",
    U"aby", U"ale", U"byl", U"jak", U"jsi", U"kde", U"kdy", U"nad", U"ona", U"oni", U"ono",
    U"ony", U"pod", U"pro", U"při", U"svá", U"své", U"tak", U"ten", U"the", U"tom", U"tou",
    U"bude", U"byla", U"byli", U"bylo", U"byly", U"jako", U"jsem", U"jsme", U"jsou", U"jste",
    U"když", U"mezi", U"nebo", U"před", U"svůj", U"toho", U"tomu",
    U"budou", U"která", U"které", U"který", U"proto",
};

// Entries of two words (joined by one space) match two consecutive words with only
// whitespace between them.
inline const WordSet CRUTCH_WORDS = {
    U"nějak", U"prostě", U"vlastně", U"celkem", U"docela", U"jakoby", U"trochu",
    U"něco jako", U"tak nějak", U"jako takový", U"svým způsobem",
};

// Stock phrases, in the order their findings are listed.
inline const std::vector<std::u32string> CLICHES = {
    U"jako by ho polil",
    U"jako by ji polil",
    U"srdce mu bušilo jako splašené",
    U"srdce jí bušilo jako splašené",
    U"v duchu si pomyslel",
    U"v duchu si pomyslela",
    U"zavrtěl hlavou",
    U"zavrtěla hlavou",
    U"pokrčil rameny",
    U"pokrčila rameny",
    U"zhluboka se nadechl",
    U"zhluboka se nadechla",
    U"srdce se mu zastavilo",
    U"srdce se jí zastavilo",
    U"po tváři mu stekla slza",
    U"po tváři jí stekla slza",
    U"náhle si uvědomil",
    U"náhle si uvědomila",
};

// Verbs that tag direct speech; a finding is one of them followed by a manner adverb.
inline const WordSet SPEECH_VERBS = {
    U"řekl",   U"řekla",   U"řekli",  U"pravil",  U"pravila",  U"odpověděl", U"odpověděla",
    U"zeptal", U"zeptala", U"zvolal", U"zvolala", U"zašeptal", U"zašeptala",
};
// Words after a speech verb that end like manner adverbs but say when, how often or how much
// ("zašeptal konečně"), or are pronouns ("pravil mně").
inline const WordSet NOT_MANNER_ADVERBS = {
    U"konečně", U"posledně", U"znovu", U"opět",    U"hned",    U"zase",    U"pak",
    U"potom",   U"úplně",    U"ihned", U"později", U"pozdě",   U"dříve",   U"ještě",
    U"také",    U"rovněž",   U"právě", U"stejně",  U"zrovna",  U"nejprve", U"teprve",
    U"více",    U"méně",     U"dále",  U"nakonec", U"zároveň", U"mně",     U"sobě",
    U"tobě",    U"své",      U"tedy",  U"přece",   U"zcela",   U"velice",  U"naprosto",
};

// Forms of "být" that make a passive with a participle after them, negated ones included.
inline const WordSet PASSIVE_AUXILIARIES = {
    U"jsem",   U"jsi",    U"je",      U"jsme",  U"jste",   U"jsou",   U"byl",
    U"byla",   U"bylo",   U"byli",    U"byly",  U"bude",   U"budou",  U"budeme",
    U"budete", U"budu",   U"budeš",   U"být",   U"není",   U"nejsem", U"nejsi",
    U"nejsme", U"nejste", U"nejsou",  U"nebyl", U"nebyla", U"nebylo", U"nebyli",
    U"nebyly", U"nebude", U"nebudou", U"bývá",  U"bývalo", U"bývají",
};
// Clitics, particles and short adverbs that may stand between "být" and its participle
// ("bylo to již vyplněno", "je mu hned odpuštěno").
inline const WordSet PASSIVE_GAP_WORDS = {
    U"se",  U"si",      U"mi",      U"ti",      U"mu",    U"ho",    U"jí",     U"ji",    U"nám",
    U"vám", U"jim",     U"mě",      U"mně",     U"tě",    U"to",    U"tu",     U"tam",   U"zde",
    U"už",  U"již",     U"také",    U"též",     U"tak",   U"ještě", U"opět",   U"zase",  U"hned",
    U"pak", U"vždy",    U"vždycky", U"teď",     U"dnes",  U"sice",  U"prý",    U"ovšem", U"přece",
    U"asi", U"snad",    U"skoro",   U"téměř",   U"úplně", U"zcela", U"docela", U"dobře", U"velmi",
    U"moc", U"opravdu", U"jistě",   U"konečně", U"dávno", U"právě", U"i",      U"by",    U"bych",
    U"bys", U"bychom",  U"byste",
};
inline constexpr size_t PASSIVE_MAX_GAP = 3;

inline constexpr size_t PHRASE_LENGTH = 2;
inline constexpr size_t PHRASE_WINDOW = 60;
inline constexpr size_t PHRASE_MIN_CONTENT_WORDS = 2;

// The version comparison counts repetitions of whole texts; the other checks run from the table.
std::vector<Finding> detect_repetitions(std::u32string_view text, size_t window = 25,
                                        size_t min_len = 4);

// ---- Sentence rhythm -----------------------------------------------------------------------

inline constexpr size_t MONOTONY_RUN_LENGTH = 4;
inline constexpr size_t MONOTONY_MAX_SPREAD = 3;
inline constexpr size_t MONOTONY_MIN_AVG_WORDS = 6;
inline constexpr size_t LONG_SENTENCE_WORD_THRESHOLD = 40;

// Offsets relative to the paragraph.
struct SentenceSpan {
    size_t start;
    size_t end;
    size_t word_count;
    bool operator==(const SentenceSpan&) const = default;
};

// ---- Paragraph density ---------------------------------------------------------------------

inline const WordSet DEMONSTRATIVE_PRONOUNS = {
    U"ta", U"ti", U"to", U"tu", U"ty",
    U"ten", U"tom", U"tou",
    U"tato", U"toho", U"tomu", U"tyto", U"této", U"těch", U"těmi",
    U"tahle", U"tento", U"tohle", U"tomto", U"těmto",
    U"taková", U"takové", U"takoví", U"takový",
    U"tenhle", U"takovou", U"takovým",
    U"takového", U"takovými",
};

inline const WordSet BEING_VERB_FORMS = {
    U"je",
    U"byl", U"byv", U"být", U"jsi",
    U"bude", U"budu", U"byla", U"byli", U"bylo", U"byly", U"bývá", U"jsem", U"jsme", U"jsou",
    U"jste",
    U"budeš", U"budou", U"bývat",
    U"budeme", U"budete", U"bývalo", U"bývaly",
};

inline constexpr double DENSITY_SPIKE_THRESHOLD = 0.19;

struct DensityReport {
    long overall_count = 0;
    // Matches per thousand word tokens, one decimal.
    double overall_density_per_1000_words = 0.0;
    // The text has no word token at all: the density is the whole number 0 ("0", not "0.0").
    bool no_words = true;
    std::vector<Finding> spikes;
};

Json to_json(const DensityReport& r);

// ---- Name consistency ----------------------------------------------------------------------

// Case and possessive endings of names, longest first.
inline const std::vector<std::u32string> NAME_CASE_SUFFIXES = {
    U"ových", U"ovými",
    U"iným", U"ovým",
    U"ině", U"ové", U"ově", U"ách", U"ích", U"ých", U"ami", U"ina", U"ino", U"inu", U"iny",
    U"ova", U"ovi", U"ovo", U"ovu",
    U"ům", U"ův", U"em", U"in", U"ou",
    U"ě", U"a", U"e", U"i", U"o", U"u", U"y",
};

// Two names at most this many edits apart, beginning with the same letter, may be one name.
// Two edits already join pet forms and different people ("Adlinka", "Anina"; "Mariánce",
// "Martinec"), a slip of the pen is one letter.
inline constexpr size_t NAME_MAX_EDITS = 1;
// A slip is rare: when both spellings occur more often than this, they are two names ("Barta",
// "Barla"), unless they differ only in accents ("Novák", "Novak"), which is a habit, not a name.
inline constexpr size_t NAME_SLIP_MAX = 2;

// ---- The report ----------------------------------------------------------------------------

struct StyleResults {
    std::vector<Finding> repetitions;
    std::vector<Finding> phrase_repetitions;
    std::vector<Finding> crutch_words;
    std::vector<Finding> cliches;
    std::vector<Finding> dialogue_tags;
    std::vector<Finding> passive_voice;
    std::vector<Finding> sentence_monotony;
    std::vector<Finding> long_sentences;
    DensityReport demonstrative_pronouns;
    DensityReport being_verb;
    DensityReport adjective_density;
    std::vector<Finding> name_consistency;
};

// The twelve keys in their fixed order.
Json to_json(const StyleResults& r);

// ---- The table of checks -------------------------------------------------------------------

namespace detail {
struct TextFacts;
}

// The writer's own additions to the built-in word lists.
struct StyleOptions {
    const std::set<std::u32string>& extra_crutch_words;
    const std::vector<std::u32string>& extra_cliches;
    // The Czech dictionary, for the checks that must know a word's class; null when missing.
    SpellChecker* dictionary;
};

// In the order of the JSON keys. The page lists the density groups first, then the others, each
// in this order; the PDF summary lists its rows in this order.
extern const std::vector<checks::Check> STYLE_CHECKS;

// Runs every detector once; the extra words come from the writer's custom word lists.
StyleResults analyze_style(std::u32string_view text,
                           const std::set<std::u32string>& extra_crutch_words = {},
                           const std::vector<std::u32string>& extra_cliches = {},
                           SpellChecker* dictionary = nullptr);
// The same over the words already prepared for the text, which the grammar check shares.
StyleResults analyze_style(const detail::TextFacts& facts,
                           const std::set<std::u32string>& extra_crutch_words = {},
                           const std::vector<std::u32string>& extra_cliches = {},
                           SpellChecker* dictionary = nullptr);

}  // namespace skribon::style_service
