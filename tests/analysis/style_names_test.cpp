/*
 * Tests name stemming, the name-consistency detector and the indel similarity measure. _name_stem
 * lower-cases a word and strips Czech case and possessive endings. detect_name_consistency, given
 * the Czech dictionary fixture, reports spellings that look like one name. Each such finding is
 * unlocated, and its text is the two stems joined by " / ". indel_distance counts only insertions
 * and deletions, and indel_ratio turns it into a percentage of the combined length.
 * IndelPattern::similar compares that percentage with a threshold, and lcs_length is checked
 * against a plain dynamic programme.
 */
#include <gtest/gtest.h>

#include <random>

#include "analysis/indel.hpp"
#include "analysis/style_detail.hpp"
#include "analysis/style_service.hpp"
#include "core/unicode.hpp"
#include "support/test_dictionary.hpp"

using namespace skribon;
using namespace skribon::style_service;
using namespace skribon::style_service::detail;

TEST(StyleNames, Stems) {
    struct Case {
        std::u32string word, stem;
    };
    const std::vector<Case> cases = {
        {U"Lucia", U"luci"},       {U"Lucii", U"luci"},     {U"Luciina", U"luci"},
        {U"Carlo", U"carl"},       {U"Carlovi", U"carl"},   {U"Carlem", U"carl"},
        {U"Petr", U"petr"},        {U"Petra", U"petr"},     {U"Petrem", U"petr"},
        {U"Novák", U"novák"},      {U"Nováka", U"novák"},   {U"Novákem", U"novák"},
        {U"Novákovi", U"novák"},   {U"Janinou", U"jan"},    {U"Janin", U"jan"},
        {U"Novákovou", U"novákov"}, {U"Karlova", U"karl"},  {U"Evina", U"evin"},
        {U"Praha", U"prah"},       {U"Praze", U"praz"},     {U"Eva", U"eva"},
    };
    for (const auto& c : cases) EXPECT_EQ(_name_stem(c.word), c.stem) << to_utf8(c.word);
    // The second argument changes how much is removed: evina loses only "a" by default but "ina"
    // with 2. abc has nothing removed.
    EXPECT_EQ(_strip_case_suffix(U"evina"), U"evin");
    EXPECT_EQ(_strip_case_suffix(U"evina", 2), U"ev");
    EXPECT_EQ(_strip_case_suffix(U"abc"), U"abc");
}

namespace {

using NamesWithDictionary = test_support::WithCzechDictionary;

}  // namespace

TEST_F(NamesWithDictionary, Clusters) {
    struct Case {
        std::u32string text;
        std::vector<std::pair<std::string, std::string>> want;  // text, note
    };
    // Where expected, the text is the pair of stems. The Novák note quotes each spelling as
    // written with its count.
    const std::vector<Case> cases = {
        // one name spelled two ways: today's text and note
        {U"Ráno přišel pan Novák. Potkal jsem pana Nováka u domu. Mluvil jsem s panem Novákem. "
         U"Večer dorazil pan Novak.",
         {{"novák / novak",
           "Možné nekonzistentní psaní téhož jména či místa: „Novák“ (3×), „Novak“ (1×)."}}},
        {U"Dobyli pevnost Přemysl. Pak táhli k Přemyšli a pevnost Přemyšl padla.",
         {{"přemysl / přemyšl", ""}}},
        // inflections and possessives of one name
        {U"Přišel Vorel. Viděli jsme Vorla a Vorlovou.", {}},
        {U"Ptal se Eber, ale Ebra nikdo neviděl.", {}},
        {U"Přišel Prokůpek. Dali to Prokůpkovi, ne Prokůpka.", {}},
        {U"Tam stál Carson a Carsonovy děti.", {}},
        {U"Dům, kde bydlí Loukota. Odešli od Loukotů.", {}},
        {U"Byla tam Bětka, ale Bětčiny šaty nesla Bětce služka.", {}},
        {U"Hrad na Turyni, zámek Turyň.", {}},
        // ordinary words that start sentences are not names
        {U"Nikam nešel. Někam šel. Sem přišel. Jsem tady. Prodal. Prodělal. Pral.", {}},
        {U"Veliká voda. Veliký strom.", {}},
        // different names: another first letter, too far apart, short, or both in the dictionary
        {U"Pluli po Baltu a Balttimore. Byli na Litaji a Altaji.", {}},
        {U"Pak přišel Vojtěch a potom Vojta.", {}},
        {U"Psa Tyrla volali Tyť.", {}},
        {U"Přišla Mařenka a Madlenka. Pak Jeník a Jiřík.", {}},
        // a slip is rare: two spellings each used more than twice are two people, unless only
        // accents tell them apart
        {U"Přišel Barta. Viděl Bartu. Dal to Bartovi. Přišel Barla. Viděl Barlu. Dal to Barlovi.",
         {}},
        {U"Přišel Novák, pak Novák a Novák. Pak přišel Novak, Novak a Novak.",
         {{"novák / novak", ""}}},
        {U"Přišel Barta. Viděl Bartu. Dal to Bartovi. Pak přišel Barla.", {{"bart / barl", ""}}},
        // a name also written in lower case is a word the text uses as a word
        {U"Šel Novak. Šel novak a pak Novák.", {}},
        // capitals throughout are chapter numbers or shouting, not names
        {U"Kapitola XXXVII. Pak kapitola XXXVI a kapitola XXXVIII.", {}},
        // a name one or two code points after a sentence end begins a sentence
        {U"Potkal Nováka. Konec. „Novak", {}},
        {U"Potkal Nováka. Konec.\n\n„Novak", {{"novák / novak", ""}}},
    };
    for (const auto& c : cases) {
        auto got = detect_name_consistency(c.text, dictionary);
        ASSERT_EQ(got.size(), c.want.size()) << to_utf8(c.text);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].category, "konzistence_jmen");
            EXPECT_EQ(got[i].text, c.want[i].first);
            // An empty expected note means that only the pair is checked, not its wording.
            if (!c.want[i].second.empty()) {
                EXPECT_EQ(got[i].note, c.want[i].second);
            }
            // A cluster covers the whole text, so it carries no position and an empty context.
            EXPECT_FALSE(got[i].start || got[i].end || got[i].para || got[i].para_offset);
            EXPECT_EQ(got[i].context, "");
        }
    }
}

TEST(StyleNames, NothingWithoutTheDictionary) {
    // Without a dictionary the detector reports nothing, even for a plain pair.
    EXPECT_TRUE(detect_name_consistency(U"Přišel pan Novák a potom pan Novak.", nullptr).empty());
}

TEST(Indel, DistanceAndRatio) {
    struct Case {
        std::u32string a, b;
        size_t distance;
        double ratio;
    };
    // With only insertions and deletions allowed, a changed letter costs 2 (novák/novak), as do
    // two swapped letters (ab/ba). The ratio is 100·(|a|+|b|−d)/(|a|+|b|); for example 100·8/10 =
    // 80. Two empty strings give 100.
    const std::vector<Case> cases = {
        {U"novák", U"novak", 2, 80.0},
        {U"petr", U"pert", 2, 75.0},
        {U"", U"", 0, 100.0},
        {U"abc", U"", 3, 0.0},
        {U"abc", U"abc", 0, 100.0},
        {U"ab", U"ba", 2, 50.0},
        {U"mírek", U"mirek", 2, 80.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(indel_distance(c.a, c.b), c.distance) << to_utf8(c.a) << " " << to_utf8(c.b);
        EXPECT_EQ(indel_distance(c.b, c.a), c.distance);
        EXPECT_DOUBLE_EQ(indel_ratio(c.a, c.b), c.ratio);
    }
    // At the threshold exactly, with no rounding in between.
    EXPECT_TRUE(IndelPattern(U"novák").similar(U"novak", 80));
    // petr/pert gives 75 %, below 80. "a" against "abcdefgh" keeps 2 of 9 code points (22.2 %),
    // which passes 22 but not 25.
    EXPECT_FALSE(IndelPattern(U"petr").similar(U"pert", 80));
    EXPECT_TRUE(IndelPattern(U"a").similar(U"abcdefgh", 22));
    EXPECT_FALSE(IndelPattern(U"a").similar(U"abcdefgh", 25));
}

// Against the textbook dynamic programme, also for strings longer than one machine word.
TEST(Indel, LcsMatchesDynamicProgramming) {
    // This is the textbook table, where t[i][j] is the longest common subsequence of the first i
    // code points of a and the first j of b.
    auto reference = [](std::u32string_view a, std::u32string_view b) {
        std::vector<std::vector<size_t>> t(a.size() + 1, std::vector<size_t>(b.size() + 1));
        for (size_t i = 1; i <= a.size(); ++i)
            for (size_t j = 1; j <= b.size(); ++j)
                t[i][j] = a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1
                                               : std::max(t[i - 1][j], t[i][j - 1]);
        return t[a.size()][b.size()];
    };
    // A fixed seed makes every run draw the same cases. Dividing b's length by 1 to 3 varies how
    // unequal the pair is.
    std::mt19937 rng(3);
    const std::u32string alphabet = U"abcčdě";
    std::uniform_int_distribution<size_t> letter(0, alphabet.size() - 1), length(0, 200);
    for (int round = 0; round < 300; ++round) {
        std::u32string a(length(rng), U' '), b(length(rng) / (round % 3 + 1), U' ');
        for (auto& c : a) c = alphabet[letter(rng)];
        for (auto& c : b) c = alphabet[letter(rng)];
        ASSERT_EQ(lcs_length(a, b), reference(a, b)) << a.size() << " " << b.size();
    }
    // Short words over a wide alphabet: the quick lower bounds must never reject a similar pair.
    const std::u32string wide = U"abcdeěfghijklmnoprřsštuvyzž";
    std::uniform_int_distribution<size_t> wide_letter(0, wide.size() - 1), short_length(1, 9);
    size_t similar = 0;
    for (int round = 0; round < 20000; ++round) {
        std::u32string a(short_length(rng), U' ');
        for (auto& c : a) c = wide[wide_letter(rng)];
        std::u32string b = a;
        // Rounds make 0 to 3 edits, insertions on odd rounds and substitutions on even ones, so b
        // stays close to a. A substitution drawn at the end position is skipped.
        for (int edits = round % 4; edits > 0; --edits) {
            size_t at = letter(rng) % (b.size() + 1);
            if (round % 2) b.insert(b.begin() + at, wide[wide_letter(rng)]);
            else if (at < b.size()) b[at] = wide[wide_letter(rng)];
        }
        size_t total = a.size() + b.size();
        // Indel distance is the total length minus twice the LCS. want is therefore the exact test
        // ratio ≥ t, rewritten without division.
        size_t d = total - 2 * reference(a, b);
        for (double t : {50.0, 80.0, 90.0}) {
            bool want = 100.0 * static_cast<double>(total - d) >= t * static_cast<double>(total);
            ASSERT_EQ(IndelPattern(a).similar(b, t), want) << to_utf8(a) << " " << to_utf8(b);
            similar += want;
        }
    }
    // This ensures that many pairs really are similar, so acceptance is exercised and not only
    // rejection.
    EXPECT_GT(similar, 5000u);
}
