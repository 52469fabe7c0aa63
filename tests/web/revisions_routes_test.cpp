/*
 * Checks the pages and JSON behind the course of a manuscript across its versions and chapters.
 * The fixture stores manuscripts directly through ingest, without HTTP, and the tests then read
 * the revisions page, which lists one row key per version, fetch each row separately as JSON with
 * Czech-formatted figures, and read the chapter data served beside the frequency overview. Missing
 * manuscripts, unknown rows and malformed ids each get their own status.
 */
#include <gtest/gtest.h>

#include "app/ingest.hpp"
#include "app/revision_table.hpp"
#include "core/json.hpp"
#include "store/manuscript_service.hpp"
#include "support/app_server.hpp"

using namespace skribon;
namespace fs = std::filesystem;

namespace {

class RevisionRoutes : public test_support::AppServer {
  protected:
    // Both texts have eight words, so the second row's word change is zero: v1 is "Ráno bylo
    // tiché" plus "Den šel dál a dál", v2 adds "a studené" and drops "a dál".
    int64_t create_two_versions() {
        fs::path a = root / "a.txt", b = root / "b.txt";
        test_support::write_file(a, "Ráno bylo tiché.\n\nDen šel dál a dál.");
        test_support::write_file(b, "Ráno bylo tiché a studené.\n\nDen šel dál.");
        int64_t id = ingest::create_manuscript("Kniha", a, "a.txt", "txt");
        ingest::add_version(id, b, "b.txt", "txt");
        return id;
    }
};

}  // namespace

TEST_F(RevisionRoutes, PageListsTheRowsAndEachRowComesAsCzechJson) {
    // The table's cache is cleared first so the rows are computed from this test's manuscript
    // only.
    revision_table::clear_cache();
    int64_t id = create_two_versions();
    std::string base = "/manuscripts/" + std::to_string(id) + "/revisions";
    auto page = client().Get(base.c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<h1>Vývoj verzí</h1>"), std::string::npos);
    EXPECT_NE(page->body.find("data-key=\"v1\""), std::string::npos);
    EXPECT_NE(page->body.find("data-key=\"v2\""), std::string::npos);
    EXPECT_NE(page->body.find("/static/revisions.js"), std::string::npos);

    auto first = client().Get((base + "/row?radek=v1").c_str());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    auto one = Json::parse(first->body);
    EXPECT_EQ(one["label"], "verze 1");
    // Eight words: three in the first paragraph and five in the second.
    EXPECT_EQ(one["words"], 8);
    // The first row has no earlier version to compare with, so its change is null.
    EXPECT_TRUE(one["change"].is_null());

    auto second = Json::parse(client().Get((base + "/row?radek=v2").c_str())->body);
    EXPECT_EQ(second["index"], 1);
    EXPECT_EQ(second["count"], 2);
    EXPECT_EQ(second["change"]["words"]["delta"], 0);
    // A zero change is shown as a plain "0", with no sign.
    EXPECT_EQ(second["change"]["words"]["cs"], "0");
    // The decimal comma, and a real minus sign for a fall.
    EXPECT_NE(second["lexical_diversity_cs"].get<std::string>().find(','), std::string::npos);
    // Whether the findings rate rose or fell depends on the analysis, so only the form of the sign
    // is checked: U+2212 for a fall, '+' for a rise, nothing for zero.
    double delta = second["change"]["findings_per_normostrana"]["delta"];
    std::string shown = second["change"]["findings_per_normostrana"]["cs"];
    if (delta < 0) {
        EXPECT_EQ(shown.rfind("\u2212", 0), 0u) << shown;
    } else if (delta > 0) {
        EXPECT_EQ(shown[0], '+') << shown;
    }
}

// A missing manuscript's page redirects, its row answers 404, an unknown row of an existing
// manuscript answers 404 asking for a reload, and a non-numeric id answers 422.
TEST_F(RevisionRoutes, MissingManuscriptOrRow) {
    auto page = client().Get("/manuscripts/99/revisions");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 303);
    auto row = client().Get("/manuscripts/99/revisions/row?radek=v1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->status, 404);
    int64_t id = create_two_versions();
    auto gone =
        client().Get(("/manuscripts/" + std::to_string(id) + "/revisions/row?radek=v9").c_str());
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 404);
    EXPECT_NE(Json::parse(gone->body)["detail"].get<std::string>().find("načtěte stránku"),
              std::string::npos);
    EXPECT_EQ(client().Get("/manuscripts/x/revisions/row?radek=v1")->status, 422);
}

TEST_F(RevisionRoutes, ChapterCoursesBesideTheOverviewData) {
    fs::path file = root / "kapitoly.txt";
    test_support::write_file(file,
                             "Kapitola 1\n\nRáno bylo tiché.\n\nKapitola 2\n\nVečer přišel déšť.");
    int64_t id = ingest::create_manuscript("Kniha", file, "kapitoly.txt", "txt");
    std::string base = "/manuscripts/" + std::to_string(id) + "/frequency";
    auto res = client().Get((base + "/chapters").c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    auto j = Json::parse(res->body);
    // The two "Kapitola" headings split the text into two chapters, and pace gets one entry for
    // each.
    ASSERT_EQ(j["chapters"].size(), 2u);
    EXPECT_EQ(j["chapters"][1]["title"], "Kapitola 2");
    EXPECT_EQ(j["pace"].size(), 2u);
    // The overview's own data keeps exactly its keys.
    auto overview = Json::parse(client().Get(base.c_str())->body);
    std::vector<std::string> keys;
    for (auto& [key, value] : overview.items()) keys.push_back(key);
    // The keys are compared in order, so the overview must emit them in this order as well.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"terms", "trends", "segment_count", "segment_positions",
                                        "pace", "event_density", "pace_assessment"}));

    fs::path one = root / "jedna.txt";
    test_support::write_file(one, "Jen text bez kapitol.");
    int64_t single = ingest::create_manuscript("Jedna", one, "jedna.txt", "txt");
    auto none = Json::parse(
        client()
            .Get(("/manuscripts/" + std::to_string(single) + "/frequency/chapters").c_str())
            ->body);
    // A text without headings yields an empty chapter list, not an error.
    EXPECT_TRUE(none["chapters"].empty());
    EXPECT_EQ(client().Get("/manuscripts/99/frequency/chapters")->status, 404);
}
