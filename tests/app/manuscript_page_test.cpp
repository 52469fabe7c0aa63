#include "app/manuscript_page.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/finding_keys.hpp"
#include "app/finding_groups.hpp"
#include "app/ingest.hpp"
#include "store/custom_style_service.hpp"
#include "store/dismiss_service.hpp"
#include "store/rule_profile.hpp"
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

// The page of a manuscript as view() makes it, repetitions kept as hits until the cut, beside
// the one made from every finding.
std::pair<manuscript_page::PageView, manuscript_page::PageView> both_pages(int64_t id) {
    auto record = [&] { return *manuscript_service::get_manuscript_with_newest_text(id); };
    return {manuscript_page::bounded(manuscript_view::compose(record(), true)),
            manuscript_page::bounded(manuscript_view::compose(record()))};
}

void expect_same_repetitions(const manuscript_page::PageView& hits,
                             const manuscript_page::PageView& full) {
    EXPECT_EQ(hits.counts, full.counts);
    for (auto member : {&style_service::StyleResults::repetitions,
                        &style_service::StyleResults::phrase_repetitions}) {
        const auto& a = hits.view.style.*member;
        const auto& b = full.view.style.*member;
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(to_json(a[i]).dump(), to_json(b[i]).dump()) << "at " << i;
            ASSERT_EQ(a[i].key, b[i].key) << "at " << i;
        }
    }
    ASSERT_EQ(hits.chapters.size(), full.chapters.size());
    for (size_t c = 0; c < hits.chapters.size(); ++c)
        for (size_t g = 0; g < hits.chapters[c].groups.size(); ++g)
            EXPECT_EQ(hits.chapters[c].groups[g].count, full.chapters[c].groups[g].count)
                << hits.chapters[c].groups[g].key;
}

}  // namespace

// The page makes findings only of the repetitions it lists; what it lists, counts, takes out one
// per place, dismisses and switches off is what the full lists give.
TEST_F(ManuscriptPage, RepetitionsKeptAsHitsGiveThePageTheFullListsGive) {
    std::string text = "Kapitola první\n\n";
    for (int i = 0; i < 300; ++i) text += "Stará Bára stála u okna a stará Bára hleděla do tmy. ";
    text += "\n\nKapitola druhá\n\n";
    for (int i = 0; i < 400; ++i) text += "slovo ";
    text += "\n\nOkno, Okno, okno a zase okno u okna.";
    const int64_t id = add(text);
    {
        SCOPED_TRACE("as analysed");
        auto [hits, full] = both_pages(id);
        ASSERT_GT(full.count("repetitions"), 0u);
        ASSERT_GT(full.count("phrase_repetitions"), finding_groups::PAGE_LIST_LIMIT);
        expect_same_repetitions(hits, full);
    }
    {
        // A listed repetition and phrase dismissed, and a repetition a phrase covers, which takes
        // the phrase with it.
        SCOPED_TRACE("dismissed");
        const auto full = both_pages(id).second;
        const auto& listed = full.view.style;
        dismiss_service::add_dismissal(id, *listed.repetitions.back().key);
        dismiss_service::add_dismissal(id, *listed.phrase_repetitions.front().key);
        const auto plain =
            manuscript_service::get_manuscript_with_newest_text(id)->versions.front();
        std::set<std::string> shown;
        for (const auto& f : listed.repetitions) shown.insert(*f.key);
        std::string covered;  // the last, whose phrase is not the one dismissed above
        for (const auto& f : style_service::detect_repetitions(plain.plain_text))
            if (!shown.count(dismiss_service::make_key(f)) && f.text == "slovo")
                covered = dismiss_service::make_key(f);
        ASSERT_FALSE(covered.empty());
        dismiss_service::add_dismissal(id, covered);
        auto [hits, after] = both_pages(id);
        EXPECT_LT(after.count("phrase_repetitions"), full.count("phrase_repetitions") - 1);
        expect_same_repetitions(hits, after);
    }
    {
        SCOPED_TRACE("phrases switched off");
        rule_profile::set_for_manuscript(id, "phrase_repetitions", false);
        auto [hits, full] = both_pages(id);
        EXPECT_EQ(hits.count("phrase_repetitions"), 0u);
        expect_same_repetitions(hits, full);
    }
}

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
