/*
 * Checks the three paragraph density detectors (demonstrative pronouns, forms of být, adjectives).
 * It covers their totals, density per thousand words, flagged paragraphs, Czech notes and JSON
 * form. Paragraphs are the segments between blank lines, with empty segments counted. A spike
 * carries its paragraph text and index but no span. The adjective detector must also agree with
 * the regex-based generic routine, both on small texts and on a whole novel from the corpus
 * directory.
 */
#include <gtest/gtest.h>

#include "analysis/style_detail.hpp"
#include "analysis/style_service.hpp"
#include "core/regex.hpp"
#include "core/unicode.hpp"

using namespace skribon;
using namespace skribon::style_service;
using namespace skribon::style_service::detail;

namespace {
// Joins n copies with single spaces, giving n·|word| + n − 1 code points (30 copies of "ten" give
// 119); n = 0 gives an empty string.
std::u32string words(std::u32string_view word, size_t n) {
    std::u32string out;
    for (size_t i = 0; i < n; ++i) out += (i ? U" " : U"") + std::u32string(word);
    return out;
}
}  // namespace

TEST(StyleDensity, SpikeAgainstTheWholeText) {
    // The segments are "Nadpis", an empty one and the sentences. The 4 matches (To, ten, Ta, ten)
    // over 10 words give 400 per thousand. The last segment's 4 of 9 words give the 44,4 % that
    // the note sets against the 40,0 % average.
    auto r = detect_demonstrative_pronouns(U"Nadpis\n\n\n\nTo je ten dům. Ta žena a ten muž.");
    EXPECT_EQ(r.overall_count, 4);
    EXPECT_FALSE(r.no_words);
    EXPECT_EQ(r.overall_density_per_1000_words, 400.0);
    ASSERT_EQ(r.spikes.size(), 1u);
    const Finding& s = r.spikes[0];
    EXPECT_EQ(s.category, "ukazovaci_zajmeno");
    EXPECT_EQ(s.para, 2);  // the empty segment counts
    EXPECT_FALSE(s.para_offset || s.start || s.end);
    EXPECT_EQ(s.text, "To je ten dům. Ta žena a ten muž.");
    EXPECT_EQ(s.context, s.text);
    EXPECT_EQ(s.note,
              "Nadprůměrná hustota ukazovacích zájmen (hustota 44,4\u00A0% v tomto odstavci oproti "
              "průměru 40,0\u00A0%).");
    // Only the prefix is compared, which fixes the key order and shows that a whole density is
    // written as 400.0.
    const std::string head = R"({"overall_count":4,"overall_density_per_1000_words":400.0,"spikes":[)";
    EXPECT_EQ(to_json(r).dump().substr(0, head.size()), head);
}

TEST(StyleDensity, Thresholds) {
    struct Case {
        std::u32string text;
        long count;
        size_t spikes;
    };
    // The cases bound the spike rule. Two matches alone never spike, 19 of 100 words stays under
    // it and 20 of 100 crosses it.
    const std::vector<Case> cases = {
        {U"To ten.", 2, 0},  // two matches are never a spike
        {words(U"ten", 19) + U" " + words(U"dům", 81), 19, 0},  // exactly 19 % is not
        {words(U"ten", 20) + U" " + words(U"dům", 80), 20, 1},
        {U"Ten dům.\n\nTen, ta a to.", 4, 1},
        {U"Dům stojí.", 0, 0},
    };
    for (const auto& c : cases) {
        auto r = detect_demonstrative_pronouns(c.text);
        EXPECT_EQ(r.overall_count, c.count) << to_utf8(c.text);
        EXPECT_EQ(r.spikes.size(), c.spikes) << to_utf8(c.text);
    }
    // One match in three words is 333.33…, written with one decimal place.
    EXPECT_EQ(to_json(detect_demonstrative_pronouns(U"Ten dům stojí."))["overall_density_per_1000_words"].dump(),
              "333.3");
}

TEST(StyleDensity, NoWordsGivesTheWholeNumberZero) {
    // With no words at all, every detector sets no_words and writes the density as the integer 0.
    for (std::u32string text : {U"", U"123 456", U"\n\n  \n\n..."}) {
        for (const auto& r : {detect_demonstrative_pronouns(text), detect_being_verb(text),
                              detect_adjective_density(text)}) {
            EXPECT_EQ(r.overall_count, 0);
            EXPECT_TRUE(r.no_words);
            EXPECT_TRUE(r.spikes.empty());
            EXPECT_EQ(to_json(r).dump(),
                      R"({"overall_count":0,"overall_density_per_1000_words":0,"spikes":[]})");
        }
    }
    // When there are words but no matches, the density is written as 0.0, which keeps it apart
    // from the wordless 0.
    auto r = detect_being_verb(U"Dům stojí.");
    EXPECT_FALSE(r.no_words);
    EXPECT_EQ(to_json(r)["overall_density_per_1000_words"].dump(), "0.0");
}

TEST(StyleDensity, AdjectivesAndBeingVerb) {
    // This is 3 adjectives in 5 words, or 600 per thousand. The lone paragraph's 60,0 % only
    // equals the average and is still a spike.
    auto adj = detect_adjective_density(U"Krásný zelený a červený strom.");
    EXPECT_EQ(adj.overall_count, 3);
    EXPECT_EQ(adj.overall_density_per_1000_words, 600.0);
    ASSERT_EQ(adj.spikes.size(), 1u);
    EXPECT_EQ(adj.spikes[0].category, "hustota_adjektiv");
    EXPECT_EQ(adj.spikes[0].note,
              "Nadprůměrná hustota přídavných jmen (hustota 60,0\u00A0% v tomto odstavci oproti "
              "průměru 60,0\u00A0%).");

    // Byl, jsem, bylo and Jsou are the 4 matches among 10 words, so past and plural forms count
    // too.
    auto byt = detect_being_verb(U"Byl jsem tam a bylo mi tam dobře. Jsou pryč.");
    EXPECT_EQ(byt.overall_count, 4);
    EXPECT_EQ(byt.overall_density_per_1000_words, 400.0);
    ASSERT_EQ(byt.spikes.size(), 1u);
    EXPECT_EQ(byt.spikes[0].category, "sloveso_byt");
    EXPECT_EQ(byt.spikes[0].note,
              "Nadprůměrná hustota slovesa být (hustota 40,0\u00A0% v tomto odstavci oproti "
              "průměru 40,0\u00A0%).");
}

// The adjective count is the number of matches of the reference pattern, paragraph by paragraph.
TEST(StyleDensity, AdjectiveCountAgreesWithThePattern) {
    // This is the same case-insensitive pattern the reference routine gets. The second text puts
    // digits, underscores, upper case and a combining caron around the suffixes.
    const Regex pattern(ADJECTIVE_SUFFIX_RE, Regex::kIgnoreCase);
    const std::vector<std::u32string> texts = {
        U"Krásný zelený a červený strom.",
        U"NÍ ní ního nímu 12ný ný_ x_ný Ný2 ovští Ovská rovný\u030C ČERVENÝ",
        U"Pohádkový, historický, básnický.\n\nKrásná, chytrá, smutná; ité ivá iví.",
        U"Pán domácí. Zvířata domácí! Ty jsi ten nejhodnější.",
        U"",
    };
    for (const auto& t : texts) {
        auto fast = detect_adjective_density(t);
        auto reference = _paragraph_density_spikes(t, pattern, "hustota_adjektiv",
                                                   "Nadprůměrná hustota přídavných jmen");
        EXPECT_EQ(to_json(fast), to_json(reference)) << to_utf8(t);
    }
    // The novel is read whole in binary and decoded from UTF-8, so the comparison covers over a
    // thousand matches.
    std::FILE* f = std::fopen(SKRIBON_CORPUS_DIR "/babicka.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::string bytes;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    std::u32string novel = from_utf8(bytes);
    auto fast = detect_adjective_density(novel);
    EXPECT_GT(fast.overall_count, 1000);
    EXPECT_EQ(to_json(fast), to_json(_paragraph_density_spikes(
                                 novel, pattern, "hustota_adjektiv",
                                 "Nadprůměrná hustota přídavných jmen")));
}

TEST(StyleDensity, LongParagraphTextIsCut) {
    std::u32string para = words(U"ten", 30);  // 119 code points
    auto r = detect_demonstrative_pronouns(U"Úvod.\n\n" + para);
    ASSERT_EQ(r.spikes.size(), 1u);
    // The text is cut to 80 code points plus an ellipsis, while the context keeps all 119. para is
    // 1 because "Úvod." is segment 0.
    EXPECT_EQ(r.spikes[0].text, to_utf8(para.substr(0, 80) + U"…"));
    EXPECT_EQ(r.spikes[0].context, to_utf8(para));
    EXPECT_EQ(r.spikes[0].para, 1);
}
