/*
 * Tests the text model helpers: word tokens, mapping a position to a paragraph address, context
 * snippets, scene-break paragraphs, paragraph splitting and sentence-end runs. Each test feeds
 * small literal texts and checks exact code-point offsets, and the address test checks that
 * paragraph_address and ParagraphIndex::locate agree on every case.
 */
#include <gtest/gtest.h>

#include "analysis/text_model.hpp"

using namespace skribon::style_service;
using Opt = std::optional<long>;

TEST(TextModel, TokensAreRunsOfLettersAndNonDecimalNumerics) {
    struct Case {
        std::u32string text;
        std::vector<std::u32string> want;
    };
    // Digits, underscores, hyphens, apostrophes, no-break spaces and a combining caron all split a
    // token, while "m²" stays whole.
    for (const auto& c : std::vector<Case>{{U"abc123def", {U"abc", U"def"}},
                                           {U"a_b", {U"a", U"b"}},
                                           {U"m²", {U"m²"}},
                                           {U"e-mail", {U"e", U"mail"}},
                                           {U"don't", {U"don", U"t"}},
                                           {U"Čas", {U"Čas"}},
                                           {U"C\u030Cas", {U"C", U"as"}},
                                           {U"a\u00A0b", {U"a", U"b"}},
                                           {U"", {}}}) {
        std::vector<std::u32string> got;
        for (auto& t : tokenize_words(c.text)) got.emplace_back(t.word);
        EXPECT_EQ(got, c.want);
    }
    auto t = tokenize_words(U"  Jak se máš");
    // Offsets count code points: two spaces, "Jak", a space, "se" and a space put "máš" at 9 to
    // 12.
    EXPECT_EQ(t[2].start, 9u);
    EXPECT_EQ(t[2].end, 12u);
}

TEST(TextModel, LocateCountsBlankSegments) {
    struct Case {
        std::u32string text;
        std::optional<size_t> pos;
        Opt para, off;
    };
    // A third line feed after "a" starts paragraph 1 at offset 0, while four put "b" in paragraph
    // 2. Positions on separators or blanks, at the end, in empty text or missing give an empty
    // address.
    for (const auto& c : std::vector<Case>{
             {U"a\n\n\nb", 3, 1, 0},
             {U"a\n\n\nb", 4, 1, 1},
             {U"a\n\n\nb", 1, {}, {}},
             {U"a\n\n\nb", 2, {}, {}},
             {U"a\n\n\n\nb", 5, 2, 0},
             {U"a\n\n\n\nb", 3, {}, {}},
             {U"a\n\n  \n\nb", 3, {}, {}},
             {U"a\n\n  \n\nb", 7, 2, 0},
             {U"", 0, {}, {}},
             {U"ab", 2, {}, {}},
             {U"ab", std::nullopt, {}, {}},
         }) {
        Address want{c.para, c.off};
        EXPECT_EQ(paragraph_address(c.text, c.pos), want) << c.pos.value_or(999);
        EXPECT_EQ(ParagraphIndex(c.text).locate(c.pos), want) << c.pos.value_or(999);
    }
}

TEST(TextModel, ContextSnippet) {
    // The radius adds that many code points each side, with "…" only where text goes on; line
    // feeds become spaces, a carriage return stays.
    EXPECT_EQ(context_snippet(U"abcdef", 2, 3, 1), U"…bcd…");
    EXPECT_EQ(context_snippet(U"abcdef", 0, 1, 1), U"ab…");
    EXPECT_EQ(context_snippet(U"abcdef", 4, 6, 1), U"…def");
    EXPECT_EQ(context_snippet(U"ab\n\ncd", 0, 6, 0), U"ab  cd");
    EXPECT_EQ(context_snippet(U"a\r\nb", 0, 3), U"a\r b");
}

TEST(TextModel, SceneBreaks) {
    // Rows of marks with spaces count as breaks, including a no-break space; letters, full stops
    // and blank paragraphs do not.
    for (auto s : {U"* * *", U"***", U"#", U" — ", U"•·•", U"- -\u00A0-"})
        EXPECT_TRUE(is_scene_break_paragraph(s)) << std::u32string(s).size();
    for (auto s : {U"*a*", U"...", U"", U"  "}) EXPECT_FALSE(is_scene_break_paragraph(s));
}

TEST(TextModel, ParagraphsAndSentenceEnds) {
    // split_paragraphs drops the leading empty and the space-only segments, while
    // paragraph_segments keeps them, so "B" is segment 3 at offset 8.
    auto p = split_paragraphs(U"\n\nA\n\n \n\nB");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], U"A");
    EXPECT_EQ(p[1], U"B");
    auto segs = paragraph_segments(U"\n\nA\n\n \n\nB");
    EXPECT_EQ(segs[3].text, U"B");
    EXPECT_EQ(segs[3].start, 8u);
    // "?!" is one run from 3 to 5, and "…" ends nothing, so only two runs.
    auto ends = sentence_end_runs(U"Ano?! Ne… Tak.");
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].start, 3u);
    EXPECT_EQ(ends[0].end, 5u);
}
