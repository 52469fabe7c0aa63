/*
 * Checks that switching finding groups or single rules off in the rule profile removes them from
 * the composed manuscript view, its HTML panel, the editor export comments and the PDF summary.
 * The fixture builds a temporary project, shares the source tree's runtime folder into it and
 * ingests text as a manuscript. Each test composes views before and after changing global or
 * per-manuscript settings. A global setting applies to every manuscript unless that manuscript
 * sets its own value for the same key.
 */
#include <gtest/gtest.h>

#include "app/editor_export.hpp"
#include "app/finding_groups.hpp"
#include "app/ingest.hpp"
#include "app/manuscript_view.hpp"
#include "app/summary.hpp"
#include "reports/pdf_summary_service.hpp"
#include "store/rule_profile.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
using test_support::TempProject;
namespace fs = std::filesystem;

namespace {

class ProfileView : public TempProject {
  protected:
    void SetUp() override {
        TempProject::SetUp();
        // The spelling dictionary of the source tree, so that spelling findings exist.
        test_support::share_folder(fs::path(SKRIBON_SOURCE_DIR) / "runtime", root / "runtime");
    }
    // Writes the text to text.txt in the project root and ingests it as a txt manuscript. It
    // returns the id that compose and set_for_manuscript take.
    int64_t add_text(const std::string& text) {
        fs::path file = root / "text.txt";
        test_support::write_file(file, text);
        return ingest::create_manuscript("Rukopis", file, "text.txt", "txt");
    }
};

// A crutch word, a misspelling, a typography warning and two grammar rules' findings.
const char* TEXT = "Prostě přišel ke mě... Šli bysme domů, řekl Hnzdo.\n\nByl to prostě den.";

}  // namespace

TEST_F(ProfileView, SwitchedOffGroupsAndRulesNeverReachThePageOrTheEditorsFile) {
    int64_t id = add_text(TEXT);
    // Baseline with nothing switched off. These counts pin what TEXT yields: two crutch words
    // ("Prostě" twice) and two grammar findings. That way, the emptiness checked later comes from
    // the profile and not from the text.
    auto all_on = manuscript_view::compose(id);
    ASSERT_TRUE(all_on);
    ASSERT_EQ(all_on->style.crutch_words.size(), 2u);
    ASSERT_FALSE(all_on->spelling.empty());
    ASSERT_FALSE(all_on->typography.empty());
    ASSERT_EQ(all_on->grammar.size(), 2u);
    EXPECT_TRUE(all_on->hidden_groups.empty());

    // Four of these keys name whole groups, while "grammar:me_mne" names one rule inside the
    // grammar group. Only the whole groups show up in hidden_groups below, and grammar keeps the
    // finding of its other rule.
    rule_profile::set_global("crutch_words", false);
    rule_profile::set_global("spelling", false);
    rule_profile::set_global("typography", false);
    rule_profile::set_global("being_verb", false);
    rule_profile::set_global("grammar:me_mne", false);
    auto v = manuscript_view::compose(id);
    EXPECT_TRUE(v->style.crutch_words.empty());
    EXPECT_EQ(v->style.being_verb.overall_count, 0);
    EXPECT_TRUE(v->spelling.empty());
    EXPECT_TRUE(v->typography.empty());
    ASSERT_EQ(v->grammar.size(), 1u);
    EXPECT_EQ(v->grammar[0].category, "hovorovy_kondicional");
    EXPECT_EQ(v->hidden_groups,
              (std::set<std::string>{"being_verb", "crutch_words", "spelling", "typography"}));
    // Their marks are gone from the text too.
    EXPECT_EQ(v->panel_html.find("spell-error"), std::string::npos);
    EXPECT_EQ(v->panel_html.find("typo-warning"), std::string::npos);
    // Exporting with every group key selected shows that the export follows the composed view, so
    // no exported comment may contain "Hunspell".
    std::set<std::string> every;
    for (const auto& g : finding_groups::all()) every.insert(g.key);
    for (const auto& c : editor_export::comments_of(*v, every))
        EXPECT_EQ(c.text.find("Hunspell"), std::string::npos) << c.text;

    // This manuscript wants the crutch words back; another one keeps the global setting.
    rule_profile::set_for_manuscript(id, "crutch_words", true);
    EXPECT_EQ(manuscript_view::compose(id)->style.crutch_words.size(), 2u);
    int64_t other = add_text(TEXT);
    EXPECT_TRUE(manuscript_view::compose(other)->style.crutch_words.empty());
}

TEST(ProfileSummary, HiddenGroupsHaveNoRowsInThePdf) {
    // Builds the PDF summary for a fixed input with the given hidden groups and flattens it to
    // searchable text. It takes paragraph markup and the first cell of each style-table row, one
    // per line.
    auto content_with = [](std::set<std::string> hidden) {
        pdf_summary_service::SummaryInput input{"R", 1,       "r.txt", "2026-01-01 10:00:00",
                                                {},  U"Text."};
        input.spelling_title = "Možné překlepy";
        input.hidden_groups = std::move(hidden);
        style_service::StyleResults style;
        // Three default findings make the grammar group non-empty, so it has a row that can be
        // hidden.
        std::vector<Finding> grammar(3);
        summary::add_groups(input, style, &grammar);
        std::string all;
        for (const auto& b : pdf_summary_service::summary_content(input, style, {}).blocks) {
            if (auto p = std::get_if<pdf_summary_service::Paragraph>(&b)) all += p->markup + "\n";
            if (auto t = std::get_if<pdf_summary_service::StyleTable>(&b))
                for (const auto& row : t->rows) all += row[0] + "\n";
        }
        return all;
    };
    auto shown = content_with({});
    for (const char* s :
         {"Možné překlepy", "Berličková slova", "Mluvnice a interpunkce", "Sloveso „být“"})
        EXPECT_NE(shown.find(s), std::string::npos) << s;
    // Hiding these four groups removes their titles, while the cliché group, which is not hidden,
    // keeps its row. This shows hiding works per group and does not blank the summary.
    auto hidden = content_with({"spelling", "crutch_words", "grammar", "being_verb"});
    for (const char* s :
         {"Možné překlepy", "Berličková slova", "Mluvnice a interpunkce", "Sloveso „být“"})
        EXPECT_EQ(hidden.find(s), std::string::npos) << s;
    EXPECT_NE(hidden.find("Slohová klišé"), std::string::npos);
}
