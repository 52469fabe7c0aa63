// Every check's own examples: each text it must fire on gives at least one finding (of the
// check's category), each text it must not fire on gives none. A check without examples fails.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "analysis/check.hpp"
#include "analysis/grammar_service.hpp"
#include "analysis/style_facts.hpp"
#include "analysis/style_service.hpp"
#include "analysis/typography_detail.hpp"
#include "analysis/typography_service.hpp"
#include "core/unicode.hpp"
#include "support/test_dictionary.hpp"

using namespace skribon;
using checks::Check;

namespace {

// What the check reports in `text`: the categories of its findings, one entry per finding (a
// typography rule's corrections carry no category and count under its key).
std::vector<std::string> reported(const Check& check, std::u32string_view text,
                                  spellcheck_service::SpellChecker* dictionary) {
    std::vector<std::string> out;
    switch (check.kind) {
        case Check::Kind::kFindings:
        case Check::Kind::kDensity: {
            const style_service::detail::TextFacts facts(text);
            const std::set<std::u32string> no_words;
            const std::vector<std::u32string> no_phrases;
            style_service::StyleResults results;
            check.run(facts, {no_words, no_phrases, dictionary}, results);
            for (const auto& f : check.located(results)) out.push_back(f.category);
            break;
        }
        case Check::Kind::kGrammar: {
            const grammar_service::GrammarText prepared(text);
            for (const auto& f : grammar_service::run_rule(check, prepared))
                out.push_back(f.category);
            break;
        }
        case Check::Kind::kTypography: {
            // Blank lines are merged over the whole text, every other rule within a line.
            const bool changed =
                check.key == "blank_lines"
                    ? typography_service::detail::_collapse_blank_paragraphs_txt(text).second > 0
                    : typography_service::fix_text_segment(text, true, false)
                              .changes.count(std::string(check.key)) > 0;
            if (changed) out.emplace_back(check.key);
            break;
        }
    }
    return out;
}

std::vector<const Check*> every_check() {
    std::vector<const Check*> out;
    for (const auto& c : style_service::STYLE_CHECKS) out.push_back(&c);
    for (const auto& c : grammar_service::rules()) out.push_back(&c);
    for (const auto& c : typography_service::TYPOGRAPHY_RULES) out.push_back(&c);
    return out;
}

class CheckExamples : public test_support::WithCzechDictionary {};

}  // namespace

TEST_F(CheckExamples, EveryCheckFiresOnItsExamplesAndOnlyThere) {
    for (const Check* check : every_check()) {
        SCOPED_TRACE(std::string(check->key));
        EXPECT_FALSE(check->must_fire.empty()) << "no example it must fire on";
        EXPECT_FALSE(check->must_not_fire.empty()) << "no example it must stay quiet on";
        const std::string category(check->dismissable() ? check->category : check->key);
        for (auto text : check->must_fire) {
            auto got = reported(*check, text, dictionary);
            EXPECT_FALSE(got.empty()) << "silent on: " << to_utf8(text);
            for (const auto& c : got) EXPECT_EQ(c, category) << to_utf8(text);
        }
        for (auto text : check->must_not_fire)
            EXPECT_TRUE(reported(*check, text, dictionary).empty())
                << "fires on: " << to_utf8(text);
    }
}

TEST(Checks, KeysAreUniqueAndEveryOneIsNamed) {
    std::set<std::string_view> style_and_grammar, typography;
    for (const Check* check : every_check()) {
        SCOPED_TRACE(std::string(check->key));
        auto& seen = check->kind == Check::Kind::kTypography ? typography : style_and_grammar;
        EXPECT_TRUE(seen.insert(check->key).second) << "key used twice";
        switch (check->kind) {
            case Check::Kind::kFindings:
            case Check::Kind::kDensity:
                EXPECT_FALSE(check->page_title.empty());
                EXPECT_NE(check->section, Check::Section::kNone);
                EXPECT_TRUE(check->dismissable());
                EXPECT_TRUE(check->run);
                // Only a density check has a figure row of its own in the PDF summary.
                EXPECT_EQ(!check->pdf_label.empty(), check->kind == Check::Kind::kDensity);
                break;
            case Check::Kind::kGrammar:
                EXPECT_FALSE(check->note.empty());
                EXPECT_EQ(check->category, check->key);
                EXPECT_TRUE(check->find);
                break;
            case Check::Kind::kTypography:
                EXPECT_FALSE(check->page_title.empty());
                EXPECT_FALSE(check->dismissable());
                break;
        }
    }
}
