/*
 * Tests the library layer over uploads: creating a manuscript or adding a version from a named
 * file, with an optional automatic typography pass, and the outcome each call reports. The fixture
 * wraps create_manuscript and checks that the upload staging directory is left empty. The tests
 * then look at what the manuscript service stored, the typography report kept for a version, and
 * the rule profile switches a deletion removes.
 */
#include "app/library.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/error.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"
#include "store/rule_profile.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
namespace fs = std::filesystem;
namespace ms = manuscript_service;
using library::AutoTypography;
using library::Outcome;

namespace {

// Straight quotes and three dots: the typography pass changes both.
const std::string NEEDS_TYPOGRAPHY = "Řekl: \"Pojď sem...\"\n\nA šel k oknu.";
// Nothing here for the typography pass to change, so an upload with the pass on gets no typography
// version.
const std::string CLEAN = "Ráno bylo tiché.\n\nDen šel dál.";

class Library : public test_support::TempProject {
  protected:
    library::UploadResult create(const std::string& text, AutoTypography typography,
                                 const std::string& filename = "Kniha.txt") {
        // The second argument to create_manuscript is always passed empty here.
        return library::create_manuscript({filename, text}, "", typography);
    }
    static bool staging_empty() {
        // A staging directory that does not exist counts as empty; the error_code stops exists
        // from throwing.
        std::error_code ec;
        return !fs::exists(paths::upload_staging_dir(), ec) ||
               fs::is_empty(paths::upload_staging_dir());
    }
};

}  // namespace

TEST_F(Library, UploadsSayWhatTheyStoredWithTheNumbersTheStoreGave) {
    // Given a Windows-style path, the stored name is just Román, with no folders or extension.
    auto first = create(NEEDS_TYPOGRAPHY, AutoTypography::On, "C:\\texty\\Román.txt");
    ASSERT_EQ(first.outcome, Outcome::Stored);
    EXPECT_EQ(first.version_number, 1);
    ASSERT_TRUE(first.typography);
    // The typography version takes number 2 after the upload's 1, and the first entry of versions
    // is of the typography kind.
    EXPECT_EQ(first.typography->version_number, 2);
    auto stored = ms::get_manuscript_outline(first.manuscript_id);
    ASSERT_EQ(stored->versions.size(), 2u);
    EXPECT_EQ(stored->name, "Román");
    EXPECT_EQ(stored->versions.front().kind, ms::VersionKind::Typography);

    // A further version is numbered on and always gets its typography version.
    auto next = library::add_version(first.manuscript_id, {"Román.txt", NEEDS_TYPOGRAPHY + " Dál."},
                                     ingest::IfSameText::Ask);
    ASSERT_EQ(next.outcome, Outcome::Stored);
    // Numbering continues: 3 for the upload and 4 for its typography version.
    EXPECT_EQ(next.version_number, 3);
    ASSERT_TRUE(next.typography);
    EXPECT_EQ(next.typography->version_number, 4);

    // Without the pass, or with nothing for it to change: no typography version.
    EXPECT_FALSE(create(NEEDS_TYPOGRAPHY, AutoTypography::Off).typography);
    EXPECT_FALSE(create(CLEAN, AutoTypography::On).typography);
    EXPECT_TRUE(staging_empty());
}

TEST_F(Library, UploadsThatStoreNothingSayWhy) {
    int64_t id = create(CLEAN, AutoTypography::Off).manuscript_id;
    struct Case {
        const char* what;
        int64_t manuscript_id;
        library::Upload upload;
        ingest::IfSameText if_same;
        Outcome expected;
    } cases[] = {
        {"a type the program does not read",
         id,
         {"Kniha.pdf", CLEAN},
         ingest::IfSameText::Ask,
         Outcome::RefusedType},
        {"the same text again",
         id,
         {"Kniha.txt", CLEAN},
         ingest::IfSameText::Ask,
         Outcome::SameText},
        {"a deleted manuscript",
         id + 100,
         {"Kniha.txt", "Jiný text."},
         ingest::IfSameText::Ask,
         Outcome::ManuscriptGone},
    };
    // Each refusal must leave the staging directory empty: pdf is refused, identical text under
    // Ask gives SameText, and an id 100 past an existing one counts as gone.
    for (const auto& c : cases) {
        auto result = library::add_version(c.manuscript_id, c.upload, c.if_same);
        EXPECT_EQ(result.outcome, c.expected) << c.what;
        EXPECT_TRUE(staging_empty()) << c.what;
    }
    // After the three refusals the manuscript still has only its first version.
    EXPECT_EQ(ms::get_manuscript_outline(id)->versions.size(), 1u);
    EXPECT_EQ(create(CLEAN, AutoTypography::On, "Kniha.rtf").outcome, Outcome::RefusedType);
    // Confirmed, the same text is stored after all.
    EXPECT_EQ(library::add_version(id, {"Kniha.txt", CLEAN}, ingest::IfSameText::Store).outcome,
              Outcome::Stored);
}

TEST_F(Library, AFileThatCannotBeReadLeavesNothingBehind) {
    // Bytes that start like a docx but cannot be read make the upload throw, and neither a
    // manuscript nor a staged file remains.
    EXPECT_THROW(create("PK\x03\x04 nic", AutoTypography::On, "Kniha.docx"), UnreadableFileError);
    EXPECT_TRUE(ms::list_manuscripts().empty());
    EXPECT_TRUE(staging_empty());
}

TEST_F(Library, TheTypographyReportIsKeptForItsVersionOnly) {
    auto result = create(NEEDS_TYPOGRAPHY, AutoTypography::On);
    int64_t id = result.manuscript_id;
    // Version 2 is the typography version made at upload, and its report lists each kind of change
    // with a count.
    auto shown = library::typography_changes(id, 2);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->version_number, 2);
    std::vector<std::pair<std::string, size_t>> expected{{"trojtečka → elipsa", 1},
                                                         {"rovné uvozovky → české", 1}};
    for (const auto& change : expected)
        EXPECT_NE(std::find(shown->changes.begin(), shown->changes.end(), change),
                  shown->changes.end())
            << change.first;
    // Another version of it, another manuscript, or a deleted one: nothing.
    EXPECT_FALSE(library::typography_changes(id, 1));
    // id + 1 names a manuscript that does not exist in this test.
    EXPECT_FALSE(library::typography_changes(id + 1, 2));
    library::delete_manuscript(id);
    EXPECT_FALSE(library::typography_changes(id, 2));
}

// Deleting one manuscript drops its own switches but keeps those of other manuscripts and the
// global ones. delete_all then clears every per-manuscript setting while the global ones stay.
TEST_F(Library, DeletingForgetsTheManuscriptsOwnSwitches) {
    int64_t kept = create(CLEAN, AutoTypography::Off).manuscript_id;
    int64_t gone = create(CLEAN, AutoTypography::Off, "Druhá.txt").manuscript_id;
    rule_profile::set_global("spelling", false);
    rule_profile::set_for_manuscript(kept, "grammar", false);
    rule_profile::set_for_manuscript(gone, "typography", false);

    library::delete_manuscript(gone);
    auto profile = rule_profile::load();
    EXPECT_FALSE(profile.manuscripts.count(gone));
    EXPECT_EQ(profile.own_setting("grammar", kept), std::optional<bool>(false));
    // Asked with no manuscript, spelling reads as off, as it was set globally.
    EXPECT_FALSE(profile.is_on("spelling", std::nullopt));

    library::delete_all();
    profile = rule_profile::load();
    EXPECT_TRUE(profile.manuscripts.empty());
    EXPECT_FALSE(profile.is_on("spelling", std::nullopt)) << "the global switches stay";
}
