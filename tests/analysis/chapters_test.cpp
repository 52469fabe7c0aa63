/*
 * Tests how chapter headings are detected and how a text is split into chapters. One test checks
 * single paragraphs against a table of headings and lookalike prose. Another splits short texts
 * into chapters that cover the whole text, and finds the chapter for a position with `chapter_at`.
 * The last checks a corpus novel's chapter count and titles.
 */
#include "analysis/chapters.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/unicode.hpp"

using namespace skribon;

TEST(Chapters, TellsHeadingLinesFromProse) {
    struct Case {
        const char32_t* paragraph;
        bool heading;
    };
    // Each entry is one paragraph with the expected answer. The second half holds speech, dates,
    // shouting and multi-line paragraphs that resemble headings.
    const Case cases[] = {
        {U"Kapitola 1", true},
        {U"KAPITOLA PRVNÍ", true},
        {U"kapitola třetí: Návrat", true},
        {U"Část druhá", true},
        {U"IV", true},
        {U"XII.", true},
        {U"12", true},
        {U"3.", true},
        {U"3. Na statku", true},
        {U"  VII  ", true},
        {U"BABIČKA", true},
        {U"NA STATKU U MLÝNA", true},
        // Prose and speech that only resembles a heading.
        {U"I já jsem tam byl.", false},
        {U"3. května jsme odjeli.", false},
        {U"1234", false},
        {U"NE!", false},
        {U"OK", false},
        {U"„KAPITOLA!“", false},
        {U"– Kapitola to byla dlouhá, že?", false},
        {U"Kapitolu dočetl až ráno.", false},
        {U"Vysokorodé paní,\npaní", false},
        {U"IV\nV", false},
        {U"", false},
        {U"Babička měla syna a dvě dcery.", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chapters::looks_like_heading(c.paragraph), c.heading) << to_utf8(c.paragraph);
}

TEST(Chapters, TileTheTextWithTheOpeningAsAChapter) {
    // A dedication comes before the first heading. It should become an untitled first chapter,
    // giving three parts for two headings.
    std::u32string text = U"Věnování.\n\nI\n\nPrvní text.\n\nII\n\nDruhý text.";
    auto headings = chapters::detect_text_headings(text);
    ASSERT_EQ(headings.size(), 2u);
    // The heading's span covers only the paragraph "I", without the blank lines around it.
    EXPECT_EQ(text.substr(headings[0].start, headings[0].end - headings[0].start), U"I");
    auto parts = chapters::split_chapters(text, headings);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].title, U"");
    EXPECT_EQ(parts[1].title, U"I");
    EXPECT_EQ(parts[2].title, U"II");
    EXPECT_EQ(parts[0].start, 0u);
    // The chapters follow each other with no gap or overlap, from 0 to the text's end.
    for (size_t i = 1; i < parts.size(); ++i) EXPECT_EQ(parts[i].start, parts[i - 1].end);
    EXPECT_EQ(parts.back().end, text.size());
    EXPECT_EQ(chapters::chapter_at(parts, 0), 0u);
    EXPECT_EQ(chapters::chapter_at(parts, text.find(U"První")), 1u);
    // A position equal to the text's length still maps to the last chapter.
    EXPECT_EQ(chapters::chapter_at(parts, text.size()), 2u);

    // Starting with a heading (or with blank lines only) leaves no opening chapter.
    for (std::u32string t : {std::u32string(U"I\n\nText."), std::u32string(U"\n\nI\n\nText.")}) {
        auto p = chapters::split_chapters(t, chapters::detect_text_headings(t));
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].title, U"I");
        EXPECT_EQ(p[0].start, 0u);
        EXPECT_EQ(p[0].end, t.size());
    }
    // Without headings the whole text is one chapter; an empty text too.
    for (std::u32string t : {std::u32string(U"Jen text.\n\nA další."), std::u32string()}) {
        auto p = chapters::split_chapters(t, chapters::detect_text_headings(t));
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].end, t.size());
    }
}

TEST(Chapters, FindsTheCorpusChapters) {
    // SKRIBON_CORPUS_DIR is pasted into the literal at compile time, so the build must define it.
    std::ifstream in(SKRIBON_CORPUS_DIR "/babicka.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    auto text = from_utf8(ss.str());
    auto parts = chapters::split_chapters(text, chapters::detect_text_headings(text));
    // The dedication, then chapters I to XVIII.
    ASSERT_EQ(parts.size(), 19u);
    EXPECT_EQ(parts[0].title, U"");
    EXPECT_EQ(parts[1].title, U"I");
    EXPECT_EQ(parts[18].title, U"XVIII");
}
