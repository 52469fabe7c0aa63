/*
 * Tests the word whitelist and the spelling filter built on it. add_word stores a trimmed word for
 * one manuscript, or for all of them with std::nullopt. get_whitelisted_words gives the lowercased
 * set that applies to a manuscript, and filter_spelling_findings removes spelling findings whose
 * whole text matches that set regardless of case. A passage with the foreign-run category is
 * removed only when each of its words is whitelisted. Entries are rows of whitelist_entry, listed
 * newest first and removed one at a time by id.
 */
#include <gtest/gtest.h>

#include "support/feedback_support.hpp"
#include "analysis/spellcheck_service.hpp"
#include "app/manuscript_analysis.hpp"
#include "store/whitelist_service.hpp"

using namespace skribon;
using namespace skribon::whitelist_service;
using skribon::manuscript_analysis::filter_spelling_findings;

namespace {

class Whitelist : public test_support::FeedbackProject {};

// A spelling finding carrying only shape, category and text, which is enough for the filter here.
Finding spelling(const std::string& text) {
    Finding f;
    f.shape = Finding::Shape::kSpelling;
    f.category = "pravopis";
    f.text = text;
    return f;
}

std::vector<std::string> texts(const std::vector<Finding>& fs) {
    std::vector<std::string> out;
    for (const auto& f : fs) out.push_back(f.text);
    return out;
}

}  // namespace

TEST_F(Whitelist, TrimmedWordDropsOnlyTheSameFormInAnyCase) {
    add_word("  Jana \t", 1);
    // Trimming treats U+00A0 as space too, so this word is blank.
    add_word(" \u00A0 ", 1);  // blank: ignored
    auto entries = list_entries(1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].word, "Jana");
    EXPECT_EQ(entries[0].manuscript_id, 1);
    // created_at is a fixed 19 characters, the same shape as the value to_json prints in the last
    // test.
    EXPECT_EQ(entries[0].created_at.size(), 19u);

    auto kept = filter_spelling_findings(
        {spelling("JANA"), spelling("Janě"), spelling("jana"), spelling("Jana "), spelling("ŽÁBA")},
        1);
    // Matching ignores case only: JANA and jana go, the inflected Janě stays, and "Jana " stays
    // because finding texts are not trimmed before comparing.
    EXPECT_EQ(texts(kept), (std::vector<std::string>{"Janě", "Jana ", "ŽÁBA"}));
    add_word("žába", 1);
    // Case folding covers Czech letters as well, so a lowercase žába removes ŽÁBA.
    EXPECT_EQ(texts(filter_spelling_findings({spelling("ŽÁBA")}, 1)), std::vector<std::string>{});
}

TEST_F(Whitelist, AForeignPassageGoesOnceAllItsWordsAreWhitelisted) {
    Finding passage = spelling("Thank you, Sir");
    passage.category = spellcheck_service::FOREIGN_RUN_CATEGORY;
    add_word("thank", 1);
    add_word("you", std::nullopt);
    // thank (manuscript 1) and you (global) cover two of the three words, so the passage stays and
    // Sir keeps its own finding.
    EXPECT_EQ(texts(filter_spelling_findings({passage, spelling("Sir")}, 1)),
              (std::vector<std::string>{"Thank you, Sir", "Sir"}));
    add_word("Sir", 1);
    EXPECT_EQ(texts(filter_spelling_findings({passage, spelling("Sir")}, 1)),
              std::vector<std::string>{});
    // Manuscript 2 does not see manuscript 1's thank or Sir, so the passage stays there.
    EXPECT_EQ(texts(filter_spelling_findings({passage}, 2)),
              std::vector<std::string>{"Thank you, Sir"});
}

TEST_F(Whitelist, ScopeOfGlobalAndManuscriptEntries) {
    add_word("Oskar", std::nullopt);
    add_word("Viktorka", 1);
    std::vector<Finding> fs = {spelling("Oskar"), spelling("Viktorka")};
    EXPECT_EQ(texts(filter_spelling_findings(fs, 1)), std::vector<std::string>{});
    EXPECT_EQ(texts(filter_spelling_findings(fs, 2)), std::vector<std::string>{"Viktorka"});
    // The set is lowercased and includes global entries for any manuscript id.
    EXPECT_EQ(get_whitelisted_words(2), std::set<std::string>{"oskar"});

    // A global entry survives the deletion of manuscripts; a manuscript's own goes with it.
    delete_manuscript(1);
    delete_manuscript(2);
    // Deleting both manuscripts leaves one row, the global Oskar.
    EXPECT_EQ(count("whitelist_entry"), 1);
    EXPECT_EQ(get_whitelisted_words(std::nullopt), std::set<std::string>{"oskar"});
}

TEST_F(Whitelist, DuplicatesAreKeptAndRemovingOneLeavesTheWord) {
    add_word("Barunka", 1);
    add_word("Barunka", 1);
    auto entries = list_entries(1);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_GT(entries[0].id, entries[1].id);  // newest first
    remove_entry(entries[0].id);
    // Removing one of two identical entries still leaves the word whitelisted.
    EXPECT_EQ(get_whitelisted_words(1), std::set<std::string>{"barunka"});
    remove_entry(entries[1].id);
    remove_entry(9999);  // unknown id: nothing happens
    EXPECT_TRUE(list_entries(1).empty());
}

TEST_F(Whitelist, NoEntriesKeepsEveryFinding) {
    std::vector<Finding> fs = {spelling("a"), spelling("b")};
    EXPECT_EQ(texts(filter_spelling_findings(fs, 1)), (std::vector<std::string>{"a", "b"}));
    // Only four of the entry's values reach the JSON; the last one given to the constructor does
    // not appear.
    EXPECT_EQ(to_json(WhitelistEntry{3, std::nullopt, "x", "2024-01-01T00:00:00", ""}).dump(),
              R"({"id":3,"manuscript_id":null,"word":"x","created_at":"2024-01-01T00:00:00"})");
}
