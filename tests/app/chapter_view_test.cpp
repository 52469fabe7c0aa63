#include "app/chapter_view.hpp"

#include <gtest/gtest.h>

#include "app/finding_groups.hpp"
#include "app/ingest.hpp"
#include "app/manuscript_view.hpp"
#include "support/docx_builder.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using test_support::TempProject;
namespace fs = std::filesystem;

namespace {

// add stages the source under the project root as "staged.<type>"; overwrite_existing lets each
// call reuse that name. The manuscript's display name is the source's own file name.
class ChapterTable : public TempProject {
  protected:
    int64_t add(const fs::path& source, const std::string& type) {
        fs::path staged = root / ("staged." + type);
        fs::copy_file(source, staged, fs::copy_options::overwrite_existing);
        return ingest::create_manuscript("Rukopis", staged, source.filename().string(), type);
    }
};

}  // namespace

// Both the txt and the docx form of the corpus are ingested as separate manuscripts, and must give
// the same 19 chapters.
TEST_F(ChapterTable, CorpusChaptersAddUpToTheWhole) {
    for (const char* type : {"txt", "docx"}) {
        int64_t id = add(fs::path(SKRIBON_CORPUS_DIR) / (std::string("babicka.") + type), type);
        auto view = manuscript_view::compose(id);
        ASSERT_TRUE(view);
        auto rows = chapter_view::chapter_rows(*view);
        ASSERT_EQ(rows.size(), 19u) << type;
        EXPECT_EQ(rows[1].title, "I");
        int64_t words = 0, chars = 0;
        long findings = 0;
        // Group counts are indexed like finding_groups::all(), so every row must carry exactly one
        // count per group.
        std::vector<long> per_group(finding_groups::all().size(), 0);
        for (const auto& r : rows) {
            words += r.stats.word_count;
            chars += r.stats.char_count;
            findings += r.findings;
            ASSERT_EQ(r.groups.size(), per_group.size());
            for (size_t g = 0; g < per_group.size(); ++g) per_group[g] += r.groups[g].count;
            EXPECT_GE(r.dialogue_share, 0);
            EXPECT_LE(r.dialogue_share, 100);
        }
        EXPECT_EQ(words, view->latest().word_count) << type;
        EXPECT_EQ(chars, view->latest().char_count) << type;
        long all = 0;
        // Each group's total over the whole view must equal the sum of its per-chapter counts, and
        // all groups together must equal the sum of row findings.
        for (size_t g = 0; g < per_group.size(); ++g) {
            auto total = finding_groups::positions(*view, finding_groups::all()[g].key).size();
            EXPECT_EQ(per_group[g], static_cast<long>(total)) << finding_groups::all()[g].key;
            all += static_cast<long>(total);
        }
        EXPECT_EQ(findings, all);
        // Each chapter starts on the page at its heading's paragraph.
        const auto& text = view->latest().plain_text;
        auto segments = style_service::paragraph_segments(text);
        // para indexes paragraph_segments of the latest plain text, and the heading's paragraph
        // holds exactly the Roman numeral.
        EXPECT_EQ(segments[static_cast<size_t>(rows[1].para)].text, U"I") << type;
        EXPECT_EQ(segments[static_cast<size_t>(rows[18].para)].text, U"XVIII") << type;
        // Babička is largely narrated, with dialogue in some chapters.
        EXPECT_GT(rows[5].dialogue_share, 0) << type;
    }
}

// With no heading, there is one row with an empty title covering the whole text. The quoted
// sentence gives it a positive dialogue share.
TEST_F(ChapterTable, TextWithoutHeadingsIsOneChapter) {
    fs::path file = root / "bez.txt";
    test_support::write_file(file, "Jen odstavec.\n\n„Řekl něco,“ řekl.\n");
    auto view = manuscript_view::compose(add(file, "txt"));
    ASSERT_TRUE(view);
    auto rows = chapter_view::chapter_rows(*view);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, "");
    EXPECT_EQ(rows[0].stats.word_count, view->latest().word_count);
    EXPECT_GT(rows[0].dialogue_share, 0);
}
