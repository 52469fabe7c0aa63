/*
 * Tests the custom style word service on a temporary project. The first test writes rows straight
 * into custom_style_word and commits them, then reads them back through get_words, which returns
 * one category's phrases in sorted order. The second test feeds add_word a series of phrases in
 * order, together with the caller-supplied built-in list for that category. It checks the
 * AddResult for each phrase and then what was actually stored. Because the cases share one
 * database, each expected kDuplicate relies on an earlier kAdded.
 */
#include <gtest/gtest.h>

#include "support/feedback_support.hpp"
#include "store/custom_style_service.hpp"

using namespace skribon;
using namespace skribon::custom_style_service;

namespace {
class CustomStyle : public test_support::TempProject {};
}  // namespace

// The expected order is the UTF-8 byte order, which is also code point order. "Z" (0x5A) sorts
// before every lowercase ASCII letter. "č" (C4 8D) and "ž" (C5 BE) start with bytes above all
// ASCII, so they come last.
TEST_F(CustomStyle, WordsOfOneCategoryInCodePointOrder) {
    {
        db::Connection conn;
        conn.exec(
            "INSERT INTO custom_style_word (category, phrase, created_at) VALUES "
            "('berlickove_slovo', 'žádný', 't'), ('berlickove_slovo', 'Zase', 't'), "
            "('berlickove_slovo', 'asi', 't'), ('berlickove_slovo', 'čistě', 't'), "
            "('kliše', 'jako by smet', 't'), ('jine', 'x', 't')");
        // The rows are committed inside the block, so they are stored before get_words reads them.
        conn.commit();
    }
    EXPECT_EQ(get_words("berlickove_slovo"),
              (std::vector<std::string>{"Zase", "asi", "čistě", "žádný"}));
    EXPECT_EQ(get_words("kliše"), std::vector<std::string>{"jako by smet"});
    // Category matching is exact: "klise" without the caron finds nothing, and an empty category
    // yields an empty list rather than an error.
    EXPECT_TRUE(get_words("klise").empty());
    EXPECT_TRUE(get_words("").empty());
}

// Words are compared without regard to case, against the writer's own and the built-in ones.
TEST_F(CustomStyle, DuplicatesAndBuiltInWordsAreRefusedWhateverTheirCase) {
    // add_word compares only against the list passed in, so each case below gets the list for its
    // own category.
    const std::vector<std::string> crutch_built_in{"svým způsobem", "vlastně"};
    const std::vector<std::string> cliche_built_in{"zavrtěl hlavou"};
    struct Case {
        const char* category;
        const char* phrase;
        AddResult want;
    };
    // The order of cases matters. "  Naprosto " and "NAPROSTO" are duplicates only because
    // "naprosto" was added just before, which shows that surrounding spaces are trimmed and case
    // is ignored.
    for (const auto& c : std::vector<Case>{
             {CRUTCH_CATEGORY, "naprosto", AddResult::kAdded},
             {CRUTCH_CATEGORY, "  Naprosto ", AddResult::kDuplicate},
             {CRUTCH_CATEGORY, "NAPROSTO", AddResult::kDuplicate},
             {CRUTCH_CATEGORY, "vlastně", AddResult::kBuiltIn},
             {CRUTCH_CATEGORY, "Vlastně", AddResult::kBuiltIn},
             {CRUTCH_CATEGORY, "Svým Způsobem", AddResult::kBuiltIn},
             {CLICHE_CATEGORY, "Zavrtěl hlavou", AddResult::kBuiltIn},
             {CLICHE_CATEGORY, "vlastně", AddResult::kAdded},  // built in only as a crutch word
             {CLICHE_CATEGORY, "Srdce mu poskočilo", AddResult::kAdded},
             {CLICHE_CATEGORY, "srdce mu POSKOČILO", AddResult::kDuplicate},
             {CRUTCH_CATEGORY, "   ", AddResult::kEmpty},
         })
        EXPECT_EQ(add_word(c.category, c.phrase,
                           std::string(c.category) == CRUTCH_CATEGORY ? crutch_built_in
                                                                      : cliche_built_in),
                  c.want)
            << c.category << " " << c.phrase;
    // The phrase is stored as first written: "Srdce mu poskočilo" keeps its capital S. Refused
    // spellings leave no row, and "S" (0x53) sorts before "v".
    EXPECT_EQ(get_words(CRUTCH_CATEGORY), std::vector<std::string>{"naprosto"});
    EXPECT_EQ(get_words(CLICHE_CATEGORY),
              (std::vector<std::string>{"Srdce mu poskočilo", "vlastně"}));
}
