/*
 * Tests the revision table, which has one row per uploaded version. An edited version also gets a
 * row for its uploaded file, kept as a saved state, and a row for its current text. Each row
 * carries figures computed from its own source's text and a change against the row before it, and
 * these figures are cached until a setting such as the whitelist or a switched-off group changes.
 * The fixture builds two uploaded versions and saves an edit of the second.
 */
#include "app/revision_table.hpp"

#include <gtest/gtest.h>

#include "analysis/frequency_service.hpp"
#include "app/editing.hpp"
#include "app/finding_groups.hpp"
#include "app/ingest.hpp"
#include "app/manuscript_view.hpp"
#include "app/spelling.hpp"
#include "core/numbers.hpp"
#include "core/unicode.hpp"
#include "store/manuscript_service.hpp"
#include "store/rule_profile.hpp"
#include "store/whitelist_service.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using test_support::TempProject;
namespace fs = std::filesystem;
namespace ms = manuscript_service;
namespace rt = revision_table;

namespace {

// Three texts that differ in length, typos and repetitions, so every figure moves.
const std::string FIRST =
    "Ráno bylo tiché a studené. Babička vstala, zatopila v kamnech a šla pro vodu.\n\n"
    "Děti ještě spaly. Pes ležel u dveří a čekal, až ho někdo pustí ven do dvora.";
// Compared with FIRST, this text adds a repeated "spaly", the misspelling "dvéří" that a later
// test whitelists, and a third paragraph, so words, typos and repetitions all move.
const std::string SECOND =
    "Ráno bylo tiché a studené. Babička vstala, zatopila v kamnech a šla pro vodu.\n\n"
    "Děti ještě spaly, spaly a spaly. Pes ležel u dvéří a čekal, až ho někdo pustí ven.\n\n"
    "Potom přišel Kvirin a řekl, že je venku zima a že bude sněžit.";
// The edit is given as HTML paragraphs, shorter than SECOND and with "Kvirin" repeated.
const std::string EDITED =
    "<p>Ráno bylo tiché. Babička vstala a šla pro vodu.</p>"
    "<p>Kvirin přišel a řekl, že bude sněžit. Kvirin se usmál.</p>";

class RevisionTable : public TempProject {
  protected:
    void SetUp() override {
        TempProject::SetUp();
        // The cache is cleared before anything is built, so the hit and miss counts checked later
        // come only from this test's own calls.
        rt::clear_cache();
        fs::path first = root / "prvni.txt", second = root / "druha.txt";
        test_support::write_file(first, FIRST);
        test_support::write_file(second, SECOND);
        id = ingest::create_manuscript("Kniha", first, "prvni.txt", "txt");
        ingest::add_version(id, second, "druha.txt", "txt");
        // An edit of version 2: its upload becomes a saved state, the edit its current text.
        auto newest = ms::get_manuscript(id)->versions.front();
        // The save is given the revision token of the version just read.
        editing::save(newest, EDITED, editing::revision_token(newest));
    }
    int64_t id = 0;
};

}  // namespace

// The first row has nothing to compare with, so it has no change. The newest row must match the
// manuscript view's word count, lexical diversity, spelling count and per-group finding counts,
// and the group counts must sum to the row's total. Each change subtracts the previous row's
// figures: word counts exactly, and the per-page and diversity figures rounded to one decimal.
// Spelling is compared only when a spell checker is available.
TEST_F(RevisionTable, RowsPerVersionAndSavedStateWithTheSingleVersionFigures) {
    auto rows = rt::table(id);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].source.label, "verze 1");
    EXPECT_EQ(rows[1].source.label, "verze 2 – nahraný soubor");
    EXPECT_EQ(rows[2].source.label, "verze 2 – současný stav");
    for (const auto& r : rows) ASSERT_TRUE(r.figures) << r.source.key << r.error;
    EXPECT_FALSE(rows[0].change);

    // The newest row shows what the manuscript page shows of the same text.
    auto view = manuscript_view::compose(id);
    ASSERT_TRUE(view);
    const auto& f = *rows[2].figures;
    EXPECT_EQ(f.stats.word_count, view->latest().word_count);
    EXPECT_EQ(f.lexical_diversity, view->lexical_diversity);
    EXPECT_EQ(f.spelling_shown, spelling::is_available());
    if (f.spelling_shown) {
        EXPECT_EQ(f.spelling_errors, static_cast<long>(view->spelling.size()));
    }
    ASSERT_EQ(f.groups.size(), finding_groups::all().size());
    long all = 0;
    for (const auto& g : f.groups) {
        auto expected = static_cast<long>(finding_groups::positions(*view, g.key).size());
        EXPECT_EQ(g.count, expected) << g.key;
        all += expected;
    }
    EXPECT_EQ(f.findings, all);
    EXPECT_EQ(f.pace_assessment,
              frequency_service::build_frequency_data(view->latest().plain_text).pace_assessment);
    // A saved state's figures are those of its file's text: the upload of version 2.
    EXPECT_EQ(rows[1].figures->stats.word_count, compute_stats(from_utf8_lossy(SECOND)).word_count);

    // Changes are between the rounded figures of neighbouring rows.
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_TRUE(rows[i].change);
        const auto &a = *rows[i - 1].figures, &b = *rows[i].figures;
        const auto& c = *rows[i].change;
        EXPECT_EQ(c.words, b.stats.word_count - a.stats.word_count);
        EXPECT_DOUBLE_EQ(c.findings_per_normostrana,
                         round_to(b.findings_per_normostrana - a.findings_per_normostrana, 1));
        EXPECT_DOUBLE_EQ(c.lexical_diversity,
                         round_to(b.lexical_diversity - a.lexical_diversity, 1));
        if (spelling::is_available()) {
            EXPECT_EQ(*c.spelling_errors, b.spelling_errors - a.spelling_errors);
        }
    }
    // The row route's way (one row with its neighbour) gives the same row.
    auto sources = rt::row_sources(id);
    // row_at builds one row from the shared context and the source list, and takes its change
    // against the row at index 0.
    auto second = rt::row_at(rt::context_of(id), sources, 1);
    EXPECT_EQ(*second.figures, *rows[1].figures);
    EXPECT_EQ(second.change->words, rows[1].change->words);
}

// Three rows give three misses on the first call and three hits on the second. Whitelisting
// "dvéří", which is misspelled in version 2's upload, recomputes all three rows and lowers that
// row's spelling count by one. Switching spelling off recomputes them again and drops spelling's
// count, its change and its group.
TEST_F(RevisionTable, CacheServesTheSameFiguresUntilASettingChanges) {
    auto cold = rt::table(id);
    EXPECT_EQ(rt::cache_stats().misses, 3u);
    EXPECT_EQ(rt::cache_stats().hits, 0u);

    auto warm = rt::table(id);
    EXPECT_EQ(rt::cache_stats().misses, 3u);
    EXPECT_EQ(rt::cache_stats().hits, 3u);
    for (size_t i = 0; i < cold.size(); ++i) EXPECT_EQ(*warm[i].figures, *cold[i].figures);

    // A whitelisted word is a different setting: every row is analysed again, without it.
    whitelist_service::add_word("dvéří", id);
    auto whitelisted = rt::table(id);
    EXPECT_EQ(rt::cache_stats().misses, 6u);
    if (spelling::is_available()) {
        EXPECT_EQ(whitelisted[1].figures->spelling_errors, cold[1].figures->spelling_errors - 1);
    }

    // A group switched off for the manuscript leaves the rows, and so does spelling's count.
    rule_profile::set_for_manuscript(id, "spelling", false);
    auto quiet = rt::table(id);
    EXPECT_EQ(rt::cache_stats().misses, 9u);
    EXPECT_FALSE(quiet[2].figures->spelling_shown);
    EXPECT_FALSE(quiet[2].change->spelling_errors);
    for (const auto& g : quiet[2].figures->groups) EXPECT_NE(g.key, "spelling");
}

// Removing the saved state's file leaves its row with an error and no figures. The next row still
// has figures but no change, because its neighbour has none to compare with. A manuscript that
// does not exist gives an empty table.
TEST_F(RevisionTable, UnreadableStateKeepsTheOtherRows) {
    auto sources = rt::row_sources(id);
    ASSERT_TRUE(sources[1].state_id);
    fs::remove(fs::u8path(sources[1].stored_path));
    auto rows = rt::table(id);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[1].figures);
    EXPECT_EQ(rows[1].error, "Uložený stav se nepodařilo přečíst.");
    ASSERT_TRUE(rows[2].figures);
    EXPECT_FALSE(rows[2].change);
    EXPECT_TRUE(rt::table(123456).empty());
}
