/*
 * Checks the core helpers: number rounding and printing, Czech number formatting and plural forms,
 * compensated summation, Unicode character classes, casing and UTF-8, and the regex wrapper. The
 * tests fix the exact values the rest of the program prints and matches. The regex tests check
 * that \s, \w and \b use the same classes as is_space and is_word_char.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/numbers.hpp"
#include "core/regex.hpp"
#include "core/unicode.hpp"

using namespace skribon;

TEST(Numbers, RoundsTiesToEvenOnTheBinaryValue) {
    struct Case {
        double x;
        int nd;
        double want;
    };
    // Ties go by the stored binary value. 0.15 and 0.95 are stored just below the tie and round
    // down to 0.1 and 0.9. 1.05 and 0.05 are stored just above it and round up. 2.675 is stored
    // below and gives 2.67.
    for (auto c : std::vector<Case>{{0.15, 1, 0.1},
                                    {0.95, 1, 0.9},
                                    {1.05, 1, 1.1},
                                    {2.675, 2, 2.67},
                                    {0.05, 1, 0.1},
                                    {-0.15, 1, -0.1},
                                    {333.333333, 2, 333.33}})
        EXPECT_EQ(round_to(c.x, c.nd), c.want) << c.x;
    // Exact halves round to even: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0.
    EXPECT_EQ(round_whole(2.5), 2);
    EXPECT_EQ(round_whole(3.5), 4);
    EXPECT_EQ(round_whole(-0.5), 0);
}

TEST(Numbers, PrintsShortestWithADecimal) {
    struct Case {
        double x;
        const char* want;
    };
    // Prints the shortest decimal that reads back as the same double, always with a decimal point
    // and never in exponent form. Negative zero prints as 0.0.
    for (auto c : std::vector<Case>{{0.0, "0.0"},
                                    {-0.0, "0.0"},
                                    {400.0, "400.0"},
                                    {12.5, "12.5"},
                                    {333.33, "333.33"},
                                    {0.1 + 0.2, "0.30000000000000004"},
                                    {1e20, "100000000000000000000.0"},
                                    {1e-7, "0.0000001"}})
        EXPECT_EQ(format_real(c.x), c.want);
    // format_percent takes a fraction, so 0.235 gives 23.5%.
    EXPECT_EQ(format_percent(0.235), "23.5%");
    EXPECT_EQ(format_percent(0.0), "0.0%");
}

// The Czech printing of what pages show: "_" stands for the no-break space in the table.
TEST(Numbers, CzechPrintingGroupsThousandsAndUsesADecimalComma) {
    auto cs = [](std::string s) {
        for (size_t at; (at = s.find('_')) != std::string::npos;) s.replace(at, 1, NBSP);
        return s;
    };
    struct IntCase {
        long long n;
        const char* want;
    };
    // Thousands are grouped in threes from the right. The minus sign stays outside the grouping,
    // so -999 gets no separator.
    for (auto c : std::vector<IntCase>{{0, "0"},
                                       {999, "999"},
                                       {1000, "1_000"},
                                       {73662, "73_662"},
                                       {1234567, "1_234_567"},
                                       {-1200, "-1_200"},
                                       {-999, "-999"}})
        EXPECT_EQ(format_cs_int(c.n), cs(c.want)) << c.n;
    struct RealCase {
        double x;
        int decimals;  // -1: format_cs_real
        const char* want;
    };
    // -0.04 rounds to zero and prints without a sign. format_cs_real prints the shortest form with
    // at least one decimal, as format_real does, but with a decimal comma.
    for (auto c : std::vector<RealCase>{{256.14, 1, "256,1"},
                                        {0.15, 1, "0,1"},  // ties to even on the binary value
                                        {12345.678, 2, "12_345,68"},
                                        {-0.04, 1, "0,0"},  // no "-0,0"
                                        {-1234.5, 1, "-1_234,5"},
                                        {7.0, 0, "7"},
                                        {3.0, -1, "3,0"},
                                        {40.92, -1, "40,92"},
                                        {1234.5, -1, "1_234,5"}})
        EXPECT_EQ(c.decimals < 0 ? format_cs_real(c.x) : format_cs_fixed(c.x, c.decimals),
                  cs(c.want))
            << c.x;
    // format_cs_percent multiplies by 100 and keeps one decimal, so 12.3456 becomes 1 234,6, with
    // a no-break space before %.
    EXPECT_EQ(format_cs_percent(0.594), cs("59,4_%"));
    EXPECT_EQ(format_cs_percent(12.3456), cs("1_234,6_%"));
    // Infinity prints as "inf", with no Czech formatting.
    EXPECT_EQ(format_cs_real(std::numeric_limits<double>::infinity()), "inf");
}

TEST(Numbers, CzechPluralFollowsTheWholeCount) {
    struct Case {
        long long n;
        const char* word;
    };
    // 1 takes the first form and 2 to 4 the second. Anything else, including 0, 21 and 22, takes
    // the third. Negative counts follow their magnitude, so -1 and -3 match 1 and 3.
    for (auto c : std::vector<Case>{{0, "slov"},
                                    {1, "slovo"},
                                    {2, "slova"},
                                    {4, "slova"},
                                    {5, "slov"},
                                    {11, "slov"},
                                    {21, "slov"},
                                    {22, "slov"},
                                    {25, "slov"},
                                    {101, "slov"},
                                    {-1, "slovo"},
                                    {-3, "slova"}})
        EXPECT_STREQ(plural_cs(c.n, "slovo", "slova", "slov"), c.word) << c.n;
    // count_cs joins the Czech-grouped number and the word with a plain space; 1795 groups as 1
    // 795 and takes the third form.
    EXPECT_EQ(count_cs(1795, "nález", "nálezy", "nálezů"), "1" + std::string(NBSP) + "795 nálezů");
    EXPECT_EQ(count_cs(3, "věta", "věty", "vět"), "3 věty");
}

TEST(Numbers, NeumaierKeepsWhatNaiveSummationLoses) {
    // Summing left to right without compensation gives 0 here, because each 1.0 is lost against
    // 1e100; the compensation term recovers 2. Likewise, 0.1+0.2+0.3 summed that way gives
    // 0.6000000000000001.
    EXPECT_EQ(neumaier_sum({1.0, 1e100, 1.0, -1e100}), 2.0);
    EXPECT_EQ(neumaier_sum({}), 0.0);
    EXPECT_EQ(neumaier_sum({0.1, 0.2, 0.3}), 0.6);
}

TEST(Unicode, WhitespaceIsTheProductsList) {
    // Besides the ASCII blanks, is_space accepts 0x1C and 0x1F, NEL, the no-break spaces and the
    // Unicode space separators. It rejects the zero-width space, U+180E, backspace and U+FEFF.
    for (char32_t c : {0x09, 0x0D, 0x1C, 0x1F, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028,
                       0x2029, 0x202F, 0x205F, 0x3000})
        EXPECT_TRUE(is_space(c)) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : {0x200B, 0x180E, 0x08, 0x21, 0xFEFF}) EXPECT_FALSE(is_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(Unicode, CharacterClasses) {
    // Token characters include letters and non-decimal numerics such as ² and ½. Decimal digits of
    // any script, combining marks and "_" are not token characters, while word characters do
    // include "_" and digits.
    EXPECT_TRUE(is_token_char(U'Č'));
    EXPECT_TRUE(is_token_char(U'²'));
    EXPECT_TRUE(is_token_char(U'½'));
    EXPECT_FALSE(is_token_char(U'5'));
    EXPECT_FALSE(is_token_char(U'٣'));  // Arabic-Indic digit is Nd
    EXPECT_FALSE(is_token_char(0x030C));  // combining caron
    EXPECT_FALSE(is_token_char(U'_'));
    EXPECT_TRUE(is_word_char(U'_'));
    EXPECT_TRUE(is_word_char(U'7'));
    EXPECT_FALSE(is_word_char(0x030C));
    EXPECT_TRUE(is_upper(U'Ž'));
    // is_upper is false for a titlecase letter.
    EXPECT_FALSE(is_upper(0x01C5));  // titlecase Dž
}

TEST(Unicode, FullLowerCasing) {
    EXPECT_EQ(to_lower(U"PŘÍLIŠ Žluťoučký"), U"příliš žluťoučký");
    // Full lower-casing can lengthen a string: İ becomes i plus a combining dot above. The last
    // case shows Σ becomes σ even at the end of a word.
    EXPECT_EQ(to_lower(U"İ"), std::u32string(U"i\u0307"));
    EXPECT_EQ(to_lower(U"ΟΔΟΣ"), U"οδος");
    EXPECT_EQ(simple_fold(U'Ř'), U'ř');
}

TEST(Unicode, Utf8) {
    EXPECT_EQ(from_utf8("Čas ☕ 𝄞"), U"Čas ☕ 𝄞");
    EXPECT_EQ(to_utf8(U"Čas ☕ 𝄞"), "Čas ☕ 𝄞");
    // Stray continuation bytes, overlong forms and encoded surrogates are invalid. The lossy
    // decoder replaces the bad byte with U+FFFD.
    EXPECT_FALSE(is_valid_utf8("\x81"));
    EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));        // overlong
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));    // surrogate
    EXPECT_EQ(from_utf8_lossy("a\x81"), U"a\uFFFD");
}

TEST(Unicode, SplittingAndTrimming) {
    auto w = split_whitespace(U"  a\u00A0b\u200Bc\x1C d ");
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[1], U"b\u200Bc");
    // split_exact keeps empty pieces: four newlines hold two separators, giving "a", an empty
    // piece and "b".
    auto p = split_exact(U"a\n\n\n\nb", U"\n\n");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], U"");
    EXPECT_EQ(trim(U"\u3000 x \u00A0"), U"x");
    EXPECT_TRUE(is_blank(U""));
    EXPECT_FALSE(is_blank(U"\u200B"));
}

TEST(Regex, ClassesFollowTheProductNotTheLibrary) {
    // Regex \s and \w use the same classes as is_space and is_word_char. So 0x1C is space and
    // U+180E is not, and a combining mark is not a word character while ½ is.
    EXPECT_TRUE(Regex(U"^\\s$").full_match(U"\x1C"));
    EXPECT_FALSE(Regex(U"^\\s$").full_match(U"\u180E"));
    EXPECT_FALSE(Regex(U"\\w").search(U"\u030C").has_value());
    EXPECT_TRUE(Regex(U"\\w").search(U"½").has_value());
    EXPECT_TRUE(Regex(U"[^\\W\\d_]+").full_match(U"Čas"));
    EXPECT_FALSE(Regex(U"[^\\W\\d_]+").full_match(U"a1"));
    // \b is the boundary of \w: a combining mark ends a word.
    auto ms = Regex(U"\\bas\\b").find_all(U"C\u030Cas");
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].start, 2u);
    EXPECT_TRUE(Regex(U"žluť", Regex::kIgnoreCase).search(U"ŽLUŤ").has_value());
}

TEST(Regex, FindAllAndSplit) {
    // A pattern that can match empty matches at each position, including the end: offsets 0, 1 and
    // 2 of "ab".
    auto ms = Regex(U"x*").find_all(U"ab");
    EXPECT_EQ(ms.size(), 3u);
    // A run of separators splits once. The separators are dropped, while the leading space of " C"
    // is kept.
    auto parts = Regex(U"[.!?]+").split(U"A. B?! C");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[2], U" C");
    auto g = Regex(U"(a)|(b)").search(U"b");
    ASSERT_TRUE(g);
    // A group in an alternative that did not take part reports itself as unmatched.
    EXPECT_FALSE(g->group_matched(1));
    EXPECT_TRUE(g->group_matched(2));
    // An invalid pattern throws on construction.
    EXPECT_THROW(Regex(U"("), std::exception);
}
