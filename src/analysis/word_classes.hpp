#pragma once
// Classes of words that only the Czech dictionary can tell apart: passive participles, manner
// adverbs made of adjectives, and the names a text uses with the forms that decline one name.
// A word's ending alone cannot tell "vyplněno" (a participle) from "ráno" or "jeden"; the
// dictionary's affix rules can, so every class here is confirmed by the dictionary handed in.
// The style checks use them, and the grammar checks may ask the same questions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skribon::spellcheck_service {
class SpellChecker;
}
namespace skribon::style_service::detail {
struct TextFacts;
}

namespace skribon::word_classes {

using spellcheck_service::SpellChecker;

// Whether each lower-case word is a short passive participle ("vyplněno", "vyřízen", "psána"):
// the dictionary derives it from a verb's infinitive by a participle rule, or lists it as a
// short form whose verb it also knows.
std::vector<bool> passive_participles(SpellChecker& dictionary,
                                      const std::vector<std::u32string_view>& words);

// Whether each lower-case word ending in -e/-ě is an adverb made of an adjective the dictionary
// knows ("smutně" from "smutný", "tiše" from "tichý"), which a noun such as "ženě" is not.
std::vector<bool> adjectival_adverbs(SpellChecker& dictionary,
                                     const std::vector<std::u32string_view>& words);

// One form of a name as the text writes it.
struct NameForm {
    std::u32string_view written;  // the first occurrence as written
    std::u32string lower;
    size_t count = 0;  // occurrences in mid-sentence
};

// The words the text treats as names, in order of first occurrence: capitalised at least once
// where no sentence starts, never written in lower case, and rejected by the dictionary in
// lower case. Words in capitals throughout (chapter numbers, shouting) are not names.
std::vector<NameForm> text_names(const style_service::detail::TextFacts& facts,
                                 SpellChecker& dictionary);

// The bases a lower-case name form may decline from: its case and possessive endings removed
// ("carsonovy" → "carson"), the e that declension drops put back ("vorla" → "vorel") and
// softened final consonants hardened ("praze" → "prah"). Two forms with a base in common are
// forms of one name.
std::vector<std::u32string> name_bases(std::u32string_view lower);

// Levenshtein distance, or `limit + 1` once it is known to exceed `limit`.
size_t edit_distance(std::u32string_view a, std::u32string_view b, size_t limit);

}  // namespace skribon::word_classes
