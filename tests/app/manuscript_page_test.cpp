#include "app/manuscript_page.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "app/finding_groups.hpp"
#include "app/ingest.hpp"
#include "store/custom_style_service.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using test_support::TempProject;
namespace fs = std::filesystem;

namespace {

class ManuscriptPage : public TempProject {
  protected:
    int64_t add(const std::string& text) {
        fs::path staged = root / "staged.txt";
        std::ofstream(staged, std::ios::binary) << text;
        return ingest::create_manuscript("Rukopis", staged, "rukopis.txt", "txt");
    }
};

long chapter_total(const manuscript_page::PageView& page, const std::string& key) {
    long out = 0;
    for (const auto& row : page.chapters)
        for (const auto& g : row.groups)
            if (g.key == key) out += g.count;
    return out;
}

}  // namespace

// A group of thousands is listed from its top, while its count and the chapter table's stay
// those of the whole group.
TEST_F(ManuscriptPage, ALargeGroupIsCutToItsMostTellingTopAndKeepsItsWholeCount) {
    // Far repetitions first, then a run of close ones: the close ones are the most telling.
    std::string text;
    for (int i = 0; i < 700; ++i) text += "Okno bylo otevřené a venku pršelo celou noc. ";
    text += "\n\n";
    for (int i = 0; i < 700; ++i) text += "slovo ";
    auto full = manuscript_view::compose(add(text));
    ASSERT_TRUE(full);
    auto all = full->style.repetitions;
    finding_groups::order_most_telling("repetitions", all);
    ASSERT_GT(all.size(), finding_groups::PAGE_LIST_LIMIT);

    auto page = manuscript_page::bounded(*full);
    const auto& listed = page.view.style.repetitions;
    EXPECT_EQ(page.count("repetitions"), all.size());
    EXPECT_EQ(chapter_total(page, "repetitions"), static_cast<long>(all.size()));
    ASSERT_EQ(listed.size(), finding_groups::PAGE_LIST_LIMIT);
    for (size_t i = 0; i < listed.size(); ++i)
        ASSERT_EQ(listed[i].start, all[i].start) << "the top of the whole group, at " << i;
    EXPECT_EQ(listed.front().text, "slovo");
    // Small groups stay whole.
    EXPECT_EQ(page.view.style.long_sentences.size(), page.count("long_sentences"));
}

// A kept page is the page a fresh analysis makes; the writer's own words are among what it was
// made from.
TEST_F(ManuscriptPage, AKeptPageIsTheFreshPageUntilTheWritersOwnWordsChange) {
    int64_t id = add("Prostě šel domů.\n\nVlastně spal a spal a spal.");
    manuscript_page::clear_cache();
    const size_t runs = manuscript_page::analyses_run();
    auto fresh = manuscript_page::view(id);
    ASSERT_TRUE(fresh);
    auto kept = manuscript_page::view(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(manuscript_page::analyses_run(), runs + 1);
    EXPECT_EQ(kept->view.manuscript.name, "Rukopis");
    EXPECT_EQ(kept->view.latest().plain_text, fresh->view.latest().plain_text);
    EXPECT_EQ(kept->counts, fresh->counts);
    EXPECT_EQ(kept->view.panel_html, fresh->view.panel_html);
    EXPECT_EQ(kept->count("crutch_words"), 2u);

    custom_style_service::add_word("berlickove_slovo", "spal");
    auto changed = manuscript_page::view(id);
    EXPECT_EQ(manuscript_page::analyses_run(), runs + 2);
    EXPECT_EQ(changed->count("crutch_words"), 5u);
    EXPECT_FALSE(manuscript_page::view(id + 1)) << "no such manuscript";
}
