/*
 * Checks chapter_overview::by_chapters on the corpus novel and on tiny texts. Given the detected
 * headings, it yields chapter rows plus pace, event density and term trends, each holding one
 * value per chapter. With fewer than two chapters it yields nothing. The text before the first
 * heading counts as a chapter of its own, and the JSON flags it as "opening".
 */
#include "app/chapter_overview.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/unicode.hpp"

using namespace skribon;

namespace {

std::u32string corpus_text() {
    // Binary mode keeps the bytes exactly as stored, with no newline translation, before decoding.
    std::ifstream in(std::string(SKRIBON_CORPUS_DIR) + "/babicka.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return from_utf8_lossy(ss.str());
}

}  // namespace

TEST(ChapterOverview, CorpusCoursesHaveOneValuePerChapterAndChaptersAddUp) {
    auto text = corpus_text();
    auto overview = chapter_overview::by_chapters(text, chapters::detect_text_headings(text));
    ASSERT_TRUE(overview);
    const size_t n = overview->chapters.size();
    // 19 rows: the text before heading "I" plus the chapters that follow it.
    ASSERT_EQ(n, 19u);
    EXPECT_EQ(overview->chapters[1].title, "I");
    int64_t words = 0;
    for (const auto& c : overview->chapters) words += c.word_count;
    // The chapter word counts must sum to the whole text's count, so chapters neither overlap nor
    // drop counted words.
    EXPECT_EQ(words, compute_stats(text).word_count);
    EXPECT_EQ(overview->pace.size(), n);
    EXPECT_EQ(overview->event_density.size(), n);
    // The overview's own terms, each with a value per chapter.
    auto terms = frequency_service::top_terms(text);
    ASSERT_EQ(overview->trends.size(), terms.size());
    for (size_t i = 0; i < terms.size(); ++i) {
        EXPECT_EQ(overview->trends[i].first, terms[i].term);
        EXPECT_EQ(overview->trends[i].second.size(), n);
    }
    // A chapter's figure is the measure of its text alone.
    auto parts = chapters::split_chapters(text, chapters::detect_text_headings(text));
    auto third = std::u32string_view(text).substr(parts[3].start, parts[3].end - parts[3].start);
    // The pace figure for chapter 3 must equal narrative_pace applied to that chapter's slice
    // alone, not a slice of the whole text's course.
    EXPECT_EQ(overview->pace[3], frequency_service::narrative_pace(third, 1)[0]);
    auto json = chapter_overview::to_json(*overview);
    EXPECT_EQ(json["chapters"][0]["title"], "Před první kapitolou");
    EXPECT_EQ(json["chapters"][0]["opening"], true);
    EXPECT_EQ(json["chapters"][1]["opening"], false);
    EXPECT_EQ(json["trends"].size(), terms.size());
}

// None of the three texts reach two chapters: the first has no heading, the second has a heading
// on its very first line, and the third is empty. A single line before a heading is enough for two
// chapters.
TEST(ChapterOverview, AbsentWithFewerThanTwoChapters) {
    for (std::u32string text :
         {std::u32string(U"Jen odstavec.\n\nA druhý odstavec."),
          std::u32string(U"Kapitola 1\n\nJediná kapitola a nic před ní."), std::u32string()}) {
        EXPECT_FALSE(chapter_overview::by_chapters(text, chapters::detect_text_headings(text)))
            << to_utf8(text);
    }
    std::u32string two = U"Úvodní řádek.\n\nKapitola 1\n\nText první kapitoly.";
    auto overview = chapter_overview::by_chapters(two, chapters::detect_text_headings(two));
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->chapters.size(), 2u);
    EXPECT_EQ(overview->chapters[1].title, "Kapitola 1");
}
