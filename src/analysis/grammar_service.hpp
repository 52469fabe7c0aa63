#pragma once
// Czech grammar and punctuation checks of high precision: a missing comma before a subordinate
// clause, "mě" and "mně" after prepositions that decide the case, colloquial "bysme" in
// narration, the punctuation of direct speech, doubled words and "s sebou". Every rule is one
// small function with its word lists beside it; a rule reports only what it is nearly always
// right about, and offers a correction only when that correction is certain.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/finding.hpp"
#include "analysis/text_model.hpp"
#include "core/json.hpp"

namespace skribon::grammar_service {

// The text as every rule sees it, prepared once per check.
struct GrammarText {
    explicit GrammarText(std::u32string_view text);

    std::u32string_view text;
    std::u32string lowered;  // the text with every code point simply case-folded (1:1)
    std::vector<style_service::WordToken> tokens;
    std::vector<char> in_speech;  // per token: whether it lies in direct speech
    style_service::ParagraphIndex paragraphs;

    // The lower-case form of token i (a view into `lowered`).
    std::u32string_view form(size_t i) const {
        return std::u32string_view(lowered).substr(tokens[i].start,
                                                   tokens[i].end - tokens[i].start);
    }
    // What stands between tokens i - 1 and i (everything before token 0 for i == 0).
    std::u32string_view gap_before(size_t i) const;
    // Whether only spaces (no line break, no punctuation) stand between tokens i - 1 and i.
    bool spaced_from_previous(size_t i) const;
};

// One hit of a rule: the stretch [start, end) and, when certain, its replacement.
struct Hit {
    size_t start;
    size_t end;
    std::optional<std::u32string> replacement;
};

struct Rule {
    const char* id;    // the findings' category; part of their dismissal keys, never change it
    const char* note;  // one Czech sentence explaining the rule
    void (*find)(const GrammarText& text, std::vector<Hit>& hits);
};

// Every rule in the order its findings are listed.
const std::vector<Rule>& rules();

// The findings of one rule over prepared text, located and with their notes.
std::vector<Finding> run_rule(const Rule& rule, const GrammarText& text);

// All findings of all rules, ordered by position (then by rule order).
std::vector<Finding> check_grammar(std::u32string_view text);

Json to_json(const std::vector<Finding>& findings);

// The rule bodies, one family per file.
void missing_comma(const GrammarText& t, std::vector<Hit>& hits);           // grammar_commas.cpp
void me_mne(const GrammarText& t, std::vector<Hit>& hits);                  // grammar_pronouns.cpp
void s_sebou(const GrammarText& t, std::vector<Hit>& hits);                 // grammar_pronouns.cpp
void colloquial_conditional(const GrammarText& t, std::vector<Hit>& hits);  // grammar_verbs.cpp
void speech_missing_comma(const GrammarText& t, std::vector<Hit>& hits);    // grammar_dialogue.cpp
void speech_verb_capital(const GrammarText& t, std::vector<Hit>& hits);     // grammar_dialogue.cpp
void doubled_word(const GrammarText& t, std::vector<Hit>& hits);            // grammar_doubled.cpp

// Helpers the rules share.
std::u32string with_case_of(std::u32string_view model, std::u32string_view word);

}  // namespace skribon::grammar_service
