#pragma once
// Synonyms offered in the form of the repeated word: "rychlého" gets "hbitého", not "hbitý".
// The thesaurus lists base forms; the dictionary tells which base form and which of its affix
// rules make the repeated word, and the same rule applied to a synonym makes its form. Where no
// rule fits (another declension, an irregular word), the synonym stays in its base form and the
// offer says so.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skribon::spellcheck_service {
class SpellChecker;
}

namespace skribon::synonym_forms {

// One affix rule: remove `strip`, add `add`, where the stem matches `condition` (at its end for
// a suffix, at its start for a prefix; one set of letters per position, as the affix file says).
struct AffixRule {
    bool prefix = false;
    std::u32string strip;
    std::u32string add;
    struct Position {
        std::u32string letters;  // empty: any letter
        bool negated = false;
    };
    std::vector<Position> condition;

    bool applies_to(std::u32string_view stem) const;
    std::u32string apply(std::u32string_view stem) const;
};

// The prefix and suffix rules of an affix file (UTF-8, one-letter flags), by flag. A file with
// another flag format gives no rules: every synonym then keeps its base form.
class AffixRules {
  public:
    static AffixRules parse(std::string_view aff_text);
    const std::vector<AffixRule>* of(char32_t flag) const;
    bool empty() const { return rules_.empty(); }

  private:
    std::unordered_map<char32_t, std::vector<AffixRule>> rules_;
};

// Base form → its synonyms, from the compact "slovo:výraz,termín|…" the thesaurus is stored in.
using Thesaurus = std::unordered_map<std::u32string, std::vector<std::u32string>>;
Thesaurus parse_thesaurus(std::string_view compact);

// One way the dictionary makes a word: its stem and the flags applied before and after it.
struct Derivation {
    std::u32string stem;
    std::u32string prefix_flags;
    std::u32string suffix_flags;
};
// Reads Hunspell's analysis (" fl:N st:rychlý fl:Y").
Derivation parse_derivation(std::string_view analysis);

struct SynonymOffer {
    std::vector<std::u32string> words;
    // Per word: it could not be put in the repeated word's form and stands in its base form.
    std::vector<bool> base_form;
};

// The synonyms of a lower-case word, in its form where the dictionary can make it; nothing when
// neither the word nor a base form of it is in the thesaurus.
std::optional<SynonymOffer> offer(spellcheck_service::SpellChecker& dictionary,
                                  const AffixRules& rules, const Thesaurus& thesaurus,
                                  std::u32string_view lower_word);

}  // namespace skribon::synonym_forms
