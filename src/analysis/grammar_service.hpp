#pragma once
// Czech grammar and punctuation checks of high precision: a missing comma before a subordinate
// clause, "mě" and "mně" after prepositions that decide the case, colloquial "bysme" in
// narration, the punctuation of direct speech, doubled words, "s sebou" and the agreement of a
// plural subject with its past-tense verb. Every rule is one
// small function with its word lists beside it; a rule reports only what it is nearly always
// right about, and offers a correction only when that correction is certain.
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "analysis/check.hpp"
#include "analysis/finding.hpp"
#include "analysis/text_model.hpp"
#include "core/json.hpp"

namespace skribon::style_service::detail {
struct TextFacts;
}

namespace skribon::grammar_service {

// A word list a rule asks about token by token. GrammarText answers from one lookup per
// distinct word form of the text, so a rule costs a table read per token, not a hash.
class WordList {
  public:
    WordList(std::initializer_list<std::u32string_view> words);
    template <typename It>
    WordList(It first, It last) : words_(first, last), slot_(next_slot()) {}
    bool contains(std::u32string_view word) const { return words_.count(word) > 0; }
    const std::unordered_set<std::u32string_view>& words() const { return words_; }
    size_t slot() const { return slot_; }

  private:
    static size_t next_slot();
    std::unordered_set<std::u32string_view> words_;
    size_t slot_;
};

// The text as every rule sees it, prepared once per check. Its words, their lower-case forms
// and the paragraphs are the style analysis' own (shared when both run on one text).
class GrammarText {
    std::unique_ptr<const style_service::detail::TextFacts> owned_;
    const style_service::detail::TextFacts* facts_;

  public:
    explicit GrammarText(std::u32string_view text);
    explicit GrammarText(const style_service::detail::TextFacts& facts);
    ~GrammarText();

    std::u32string_view text;
    const std::vector<style_service::WordToken>& tokens;
    const style_service::ParagraphIndex& paragraphs;

    // The lower-case form of token i.
    std::u32string_view form(size_t i) const;
    // Whether token i lies in direct speech. Few tokens are asked, so the speech is found
    // only when the first one is.
    bool in_speech(size_t i) const;
    // The id of token i's lower-case form and how many forms the text has, for rules that
    // remember an answer per form.
    size_t form_id(size_t i) const;
    size_t form_count() const;
    // Whether tokens i and j have the same lower-case form.
    bool same_form(size_t i, size_t j) const;
    // Whether token i's lower-case form is in the list.
    bool in(const WordList& list, size_t i) const;
    // Whether token i is a name as the text treats it: written with a capital where no
    // sentence starts, and never in lower case. The one place that decides it for the rules.
    bool treated_as_name(size_t i) const;
    // Whether token i is a past-tense form ("řekl", "přišly"), as the dictionary knows them.
    bool past_form(size_t i) const;
    // Whether the text writes token i's word in lower case somewhere.
    bool seen_in_lower_case(size_t i) const;
    // What stands between tokens i - 1 and i (everything before token 0 for i == 0).
    std::u32string_view gap_before(size_t i) const;
    // Whether only spaces (no line break, no punctuation) stand between tokens i - 1 and i.
    bool spaced_from_previous(size_t i) const;

  private:
    explicit GrammarText(std::unique_ptr<const style_service::detail::TextFacts> owned);
    // Per word list (made when first asked), per distinct form: whether it is in the list.
    mutable std::vector<std::vector<unsigned char>> membership_;
    mutable std::optional<std::vector<style_service::Span>> speech_;
    // Per form: bit 1 written in lower case, bit 2 capitalised where no sentence starts.
    mutable std::vector<unsigned char> casing_;
    // Per form: 0 not yet asked, 1 a past form, 2 not.
    mutable std::vector<unsigned char> past_;
    void count_casing() const;
};

// One hit of a rule: the stretch [start, end) and, when certain, its replacement.
struct Hit {
    size_t start;
    size_t end;
    std::optional<std::u32string> replacement;
};

// A grammar rule is a check of its own kind: its key is the findings' category (part of their
// dismissal keys, never change it), its note the one Czech sentence explaining it, `find` its body.
using Rule = checks::Check;

// Every rule in the order its findings are listed.
const std::vector<Rule>& rules();

// The findings of one rule over prepared text, located and with their notes.
std::vector<Finding> run_rule(const Rule& rule, const GrammarText& text);

// All findings of all rules, ordered by position (then by rule order).
std::vector<Finding> check_grammar(std::u32string_view text);
// The same over the words the style analysis has already prepared for this text.
std::vector<Finding> check_grammar(const style_service::detail::TextFacts& facts);

Json to_json(const std::vector<Finding>& findings);

// The rule bodies, one family per file.
void missing_comma(const GrammarText& t, std::vector<Hit>& hits);           // grammar_commas.cpp
void me_mne(const GrammarText& t, std::vector<Hit>& hits);                  // grammar_pronouns.cpp
void s_sebou(const GrammarText& t, std::vector<Hit>& hits);                 // grammar_pronouns.cpp
void colloquial_conditional(const GrammarText& t, std::vector<Hit>& hits);  // grammar_verbs.cpp
void speech_missing_comma(const GrammarText& t, std::vector<Hit>& hits);    // grammar_dialogue.cpp
void speech_verb_capital(const GrammarText& t, std::vector<Hit>& hits);     // grammar_dialogue.cpp
void doubled_word(const GrammarText& t, std::vector<Hit>& hits);            // grammar_doubled.cpp
void subject_agreement(const GrammarText& t, std::vector<Hit>& hits);       // grammar_agreement.cpp

// Helpers the rules share.
const WordList& prepositions();  // grammar_commas.cpp
std::u32string with_case_of(std::u32string_view model, std::u32string_view word);

}  // namespace skribon::grammar_service
