/*
 * Checks the word-class helpers against the Czech test dictionary fixture, along with the
 * name-matching helpers that need no dictionary. expect_class hands a classifier one combined list
 * and expects one flag per word, true exactly for the accepted group. name_bases is tested through
 * whether two forms share any base. edit_distance is tested for its cap and its symmetry.
 */
#include "analysis/word_classes.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/unicode.hpp"
#include "support/test_dictionary.hpp"

using namespace skribon;
using namespace skribon::word_classes;

namespace {

using WordClasses = test_support::WithCzechDictionary;

// The accepted words are placed first, so the expected flag for index i is simply i < yes.size().
// The size is asserted before indexing, which forces the classifier to return one result per
// input, in input order.
template <typename Classify>
void expect_class(Classify classify, const std::vector<std::u32string_view>& yes,
                  const std::vector<std::u32string_view>& no) {
    std::vector<std::u32string_view> all(yes);
    all.insert(all.end(), no.begin(), no.end());
    std::vector<bool> got = classify(all);
    ASSERT_EQ(got.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(got[i], i < yes.size()) << to_utf8(all[i]);
}

}  // namespace

// A participle counts only when its verb is known to the dictionary. The rejected group includes
// short adjectives such as "povinen" and "schopen", which share the participle endings, and
// infinitives of the very verbs accepted above.
TEST_F(WordClasses, PassiveParticiplesAreConfirmedByTheirVerb) {
    expect_class(
        [&](const auto& w) { return passive_participles(*dictionary, w); },
        {
            // by the participle rules of the verb's entry
            U"vyplněno",
            U"vyřízen",
            U"spraveno",
            U"postaven",
            U"viděn",
            U"nucen",
            U"zamčeno",
            U"otevřeno",
            U"umyto",
            U"nevyplněno",
            // irregular short forms listed on their own, with a verb the dictionary knows
            U"psán",
            U"psána",
            U"zván",
            U"nalezen",
            U"přijat",
            U"zabit",
        },
        {
            // pronouns, nouns, short adjectives, infinitives and what only ends alike
            U"to",      U"ten",     U"ti",       U"jeden",  U"ráno",   U"zima",   U"sám",   U"rád",
            U"povinen", U"schopen", U"vinen",    U"hoden",  U"luštit", U"slyšet", U"vidět", U"znát",
            U"mít",     U"psát",    U"roztržit", U"krásná", U"zelený", U"pán",
        });
}

// The accepted adverbs and the rejected words share the endings -ě, -e and -ce. The rejected ones
// are noun forms (ženě, matce, sestře) or function words, so the ending alone must not decide.
TEST_F(WordClasses, AdjectivalAdverbsComeFromAnAdjective) {
    expect_class(
        [&](const auto& w) { return adjectival_adverbs(*dictionary, w); },
        {U"smutně", U"tiše", U"krátce", U"ostře", U"draze", U"hlasitě", U"vesele", U"klidně"},
        {U"ženě", U"mně", U"matce", U"sestře", U"zase", U"ale", U"tam", U"babičce"});
}

TEST(NameBases, FormsOfOneNameShareABase) {
    // Two forms are taken as one name when their base lists have at least one string in common.
    auto share = [](std::u32string_view a, std::u32string_view b) {
        auto x = name_bases(a), y = name_bases(b);
        return std::any_of(x.begin(), x.end(), [&](const std::u32string& s) {
            return std::find(y.begin(), y.end(), s) != y.end();
        });
    };
    // Pairs of one name cover a dropped vowel (vorel/vorla), consonant changes (praha/praze),
    // possessives, and feminine surnames. The two_names pairs show that one changed letter, a
    // missing diacritic, or an added diminutive suffix gives no shared base.
    const std::vector<std::pair<std::u32string_view, std::u32string_view>> one_name = {
        {U"vorel", U"vorla"},      {U"eber", U"ebra"},       {U"prokůpek", U"prokůpka"},
        {U"carson", U"carsonovy"}, {U"loukota", U"loukotů"}, {U"novák", U"novákovi"},
        {U"novák", U"nováková"},   {U"petr", U"petře"},      {U"praha", U"praze"},
        {U"barunka", U"barunce"},  {U"němec", U"němce"},     {U"jan", U"janův"},
        {U"marie", U"mariin"},     {U"vorel", U"vorlovou"},
    };
    for (auto [a, b] : one_name) EXPECT_TRUE(share(a, b)) << to_utf8(a) << " " << to_utf8(b);
    const std::vector<std::pair<std::u32string_view, std::u32string_view>> two_names = {
        {U"přemysl", U"přemyšl"}, {U"balt", U"baltt"},  {U"litaj", U"altaj"},
        {U"vilím", U"vilímek"},   {U"novák", U"novak"},
    };
    for (auto [a, b] : two_names) EXPECT_FALSE(share(a, b)) << to_utf8(a) << " " << to_utf8(b);
}

// A distance above the limit is reported as limit + 1. For example, karel/rudolf, which lie far
// apart, give 3 with a limit of 2. Each case is also run with the arguments swapped, so the result
// must not depend on order.
TEST(NameBases, EditDistanceStopsAtItsLimit) {
    struct Case {
        std::u32string_view a, b;
        size_t limit, want;
    };
    const std::vector<Case> cases = {
        {U"přemysl", U"přemyšl", 2, 1}, {U"novák", U"novak", 2, 1}, {U"balt", U"baltic", 2, 2},
        {U"abc", U"abc", 2, 0},         {U"", U"ab", 2, 2},         {U"litaj", U"altaj", 2, 2},
        {U"karel", U"rudolf", 2, 3},    {U"a", U"abcd", 2, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edit_distance(c.a, c.b, c.limit), c.want) << to_utf8(c.a) << " " << to_utf8(c.b);
        EXPECT_EQ(edit_distance(c.b, c.a, c.limit), c.want);
    }
}
