/*
 * Drives the application's routes through the running server from test_support::AppServer and
 * checks both the HTTP answers and what the manuscript service, the database and the data folders
 * hold afterwards. The Routes helpers build the requests: upload and create send multipart files,
 * post_form sends form bodies, and revision scrapes the current save token from a manuscript page
 * so that save can submit an edit the server accepts as fresh. create, and many tests, take
 * ms::list_manuscripts().front() as the manuscript just stored, so they rely on the newest coming
 * first. Tests that need the Czech dictionary share it into the project folder and are skipped
 * when it is absent.
 */
#include "web/routes.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <tuple>

#include "analysis/finding_keys.hpp"
#include "analysis/style_detail.hpp"
#include "analysis/style_service.hpp"
#include "app/manuscript_page.hpp"
#include "app/spelling.hpp"
#include "core/unicode.hpp"
#include "store/exports.hpp"
#include "store/manuscript_service.hpp"
#include "store/whitelist_service.hpp"
#include "support/app_server.hpp"

using namespace skribon;
namespace fs = std::filesystem;
namespace ms = manuscript_service;

namespace {

// A TXT manuscript that the typography pass corrects (straight quotes, three dots).
const std::string NEEDS_TYPOGRAPHY = "Řekl: \"Pojď sem...\"\n\nA šel k oknu.";
// A text the typography pass leaves unchanged, so uploading it, with or without the pass, stores a
// single version.
const std::string CLEAN = "Ráno bylo tiché.\n\nDen šel dál.";

class Routes : public test_support::AppServer {
  protected:
    // name set to nullopt sends no name field, as the versions form does; an empty string sends an
    // empty name. auto_typography sends the tick box as "on".
    httplib::Result upload(const std::string& path, const std::string& filename,
                           const std::string& content, std::optional<std::string> name = "",
                           bool auto_typography = true) {
        httplib::MultipartFormDataItems items{
            {"file", content, filename, "application/octet-stream"}};
        if (name) items.push_back({"name", *name, "", ""});
        if (auto_typography) items.push_back({"auto_typography", "on", "", ""});
        return client().Post(path.c_str(), items);
    }
    // The pass is off by default so the manuscript starts with exactly one version; the id
    // returned relies on the newest manuscript being listed first.
    int64_t create(const std::string& content = CLEAN, const std::string& filename = "Kniha.txt",
                   bool auto_typography = false) {
        auto res = upload("/manuscripts", filename, content, "", auto_typography);
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 303);
        return ms::list_manuscripts().front().id;
    }
    httplib::Result post_form(const std::string& path, const std::string& body,
                              httplib::Headers headers = {}) {
        return client().Post(path.c_str(), headers, body, "application/x-www-form-urlencoded");
    }
    // The revision token of the manuscript page as it is now, ready to go into a form body.
    std::string revision(const std::string& page) {
        // The token is returned as "&revision=..." ready to append to a form body. When the page
        // cannot be fetched or has no such field the result is empty, and an edit sent with it
        // carries no token, which the stale-panel test shows is refused with 409.
        auto res = client().Get(page.c_str());
        std::smatch m;
        std::regex token(R"re(name="revision" id="save-revision" value="([^"]+)")re");
        if (!res || !std::regex_search(res->body, m, token)) return "";
        return "&revision=" + m[1].str();
    }
    // An edit saved from a panel loaded just now.
    httplib::Result save(const std::string& page, const std::string& body,
                         httplib::Headers headers = {}) {
        // The page is fetched just before posting, so the token matches the manuscript as it is
        // now.
        return post_form(page + "/edit", body + revision(page), std::move(headers));
    }
    static std::string location(const httplib::Result& res) {
        // An empty string when there is no answer lets comparisons fail instead of dereferencing a
        // missing result.
        return res ? res->get_header_value("Location") : "";
    }
};

}  // namespace

TEST_F(Routes, StatusesAndRedirectsOfMissingOrMalformedAddresses) {
    struct Case {
        std::string method, path;
        int status;
        std::string location;
    };
    // Ids that are not whole numbers, such as abc or 1.5, answer 422; a well-formed id with no
    // manuscript sends a page back to the library, while an edit of it answers 404. delete-all on
    // an empty library still redirects.
    for (const auto& c : std::vector<Case>{
             {"GET", "/", 200, ""},
             {"GET", "/?error=nepodporovany_format", 200, ""},
             {"GET", "/manuscripts/abc", 422, ""},
             {"GET", "/manuscripts/1.5", 422, ""},
             {"GET", "/manuscripts/99", 303, "/"},
             {"GET", "/manuscripts/99/diff", 303, "/"},
             {"GET", "/manuscripts/99/summary.pdf", 303, "/"},
             {"GET", "/manuscripts/99/export", 303, "/"},
             {"GET", "/manuscripts/x/frequency", 422, ""},
             {"POST", "/manuscripts/99/delete", 303, "/"},
             {"POST", "/manuscripts/x/delete", 422, ""},
             {"POST", "/manuscripts/delete-all", 303, "/"},
             {"POST", "/manuscripts/99/edit", 404, ""},
             {"POST", "/manuscripts/1/whitelist/x/delete", 422, ""},
             {"GET", "/spellcheck/suggest", 422, ""},
             {"GET", "/settings", 200, ""},
         }) {
        auto res = c.method == "GET" ? client().Get(c.path.c_str()) : post_form(c.path, "");
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.method << " " << c.path;
        // Only cases that expect a redirect check the Location header.
        if (!c.location.empty()) {
            EXPECT_EQ(location(res), c.location) << c.path;
        }
    }
    auto freq = client().Get("/manuscripts/99/frequency");
    EXPECT_EQ(freq->status, 404);
    // Even when the manuscript is missing, the frequency route answers a body with the same keys,
    // empty.
    EXPECT_EQ(freq->body, R"({"terms":[],"trends":{},"segment_count":0})");
}

TEST_F(Routes, UploadNamesTypesAndTheTypographyPass) {
    // A refused type stores nothing.
    for (std::string name : {"Kniha.PDF", "Kniha.rtf", "Kniha", ""}) {
        auto res = upload("/manuscripts", name, CLEAN);
        EXPECT_EQ(location(res), "/?error=nepodporovany_format") << name;
    }
    EXPECT_TRUE(ms::list_manuscripts().empty());

    // With the pass and a text that needs it: versions 1 and 2; the name comes from the file.
    auto res = upload("/manuscripts", "C:\\texty\\Román.TxT", NEEDS_TYPOGRAPHY, "  ");
    // The typed name is only spaces, so the manuscript is named from the file's last path part
    // without its extension: "C:\texty\Román.TxT" gives "Román", and the mixed-case .TxT is
    // accepted.
    ASSERT_EQ(res->status, 303);
    auto list = ms::list_manuscripts();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(location(res), "/manuscripts/" + std::to_string(list[0].id) +
                                 "?skribon_event=uploaded&typografie=2");
    auto m = ms::get_manuscript(list[0].id);
    EXPECT_EQ(m->name, "Román");
    ASSERT_EQ(m->versions.size(), 2u);
    // The pass's version carries its output's name, which marks it as the typography version.
    const std::string pass_name = "manuscript_" + std::to_string(list[0].id) + "_v1_typografie.txt";
    // versions[0] is the newest. The pass's output is named manuscript_<id>_v1_typografie.txt and
    // stored as v2_ plus that name, while versions[1] keeps the uploaded name as sent, path
    // included.
    EXPECT_EQ(fs::u8path(m->versions[0].stored_path).filename(), fs::u8path("v2_" + pass_name));
    EXPECT_EQ(m->versions[0].original_filename, pass_name);
    EXPECT_TRUE(exports::is_typography_name(m->versions[0].original_filename));
    EXPECT_EQ(m->versions[0].kind, ms::VersionKind::Typography);
    EXPECT_EQ(m->versions[1].original_filename, "C:\\texty\\Román.TxT");
    EXPECT_FALSE(exports::is_typography_name(m->versions[1].original_filename));
    EXPECT_EQ(m->versions[1].kind, ms::VersionKind::Upload);
    // The pass's output is moved into the manuscript, so neither exports nor the staging folder
    // keeps a copy.
    EXPECT_TRUE(fs::is_empty(paths::exports_dir()));
    EXPECT_TRUE(fs::is_empty(paths::upload_staging_dir()));

    // Without the tick box, or with a text needing nothing: one version; a typed name is trimmed.
    create(NEEDS_TYPOGRAPHY, "a/b/Druhá.txt", false);
    // The pass was off for this upload, so only the upload itself is stored.
    EXPECT_EQ(ms::get_manuscript(ms::list_manuscripts().front().id)->versions.size(), 1u);
    // CLEAN needs nothing from the pass even with the box ticked, so one version; the typed name "
    // Můj román  " is stored trimmed.
    upload("/manuscripts", "Třetí.txt", CLEAN, "  Můj román  ", true);
    auto third = ms::get_manuscript(ms::list_manuscripts().front().id);
    EXPECT_EQ(third->name, "Můj román");
    EXPECT_EQ(third->versions.size(), 1u);
    EXPECT_TRUE(fs::is_empty(paths::exports_dir()));

    // A further version always runs the pass: one upload may add two versions.
    std::string page = "/manuscripts/" + std::to_string(third->id);
    // The box is off, yet the versions route still runs the pass: the upload becomes version 2 and
    // its typography version 3, named in the redirect.
    auto added = upload(page + "/versions", "Třetí.txt", NEEDS_TYPOGRAPHY, std::nullopt, false);
    EXPECT_EQ(location(added), page + "?typografie=3");
    EXPECT_EQ(ms::get_manuscript(third->id)->versions.size(), 3u);
    // A refused type on the versions route returns to the manuscript's page, not to the library.
    EXPECT_EQ(location(upload(page + "/versions", "x.pdf", CLEAN, std::nullopt, false)),
              page + "?error=nepodporovany_format");
}

TEST_F(Routes, UploadTellsWhatTheTypographyVersionChangedAndRemovesItInOneClick) {
    auto res = upload("/manuscripts", "Kniha.txt", NEEDS_TYPOGRAPHY);
    int64_t id = ms::list_manuscripts().front().id;
    std::string page = "/manuscripts/" + std::to_string(id);
    // The redirect from the upload is followed to see the page as the writer lands on it.
    auto shown = client().Get(location(res).c_str());
    ASSERT_EQ(shown->status, 200);
    // NEEDS_TYPOGRAPHY has one "..." and one pair of straight quotes, so each change is reported
    // once, beside a removal link for version 2.
    for (std::string part : std::vector<std::string>{
             "Automatická typografie uložila verzi 2", "trojtečka → elipsa: 1×",
             "rovné uvozovky → české: 1×", page + "/versions/2/remove"})
        EXPECT_NE(shown->body.find(part), std::string::npos) << part;
    // The address names the version only: counts put into it change nothing, and an older
    // version or a version number that is no number shows nothing.
    auto forged = client().Get((page + "?typografie=2&zmeny=quotes.7").c_str());
    // The count shown stays 1× although the query claims 7, so the figures come from the stored
    // versions.
    EXPECT_NE(forged->body.find("rovné uvozovky → české: 1×"), std::string::npos);
    EXPECT_EQ(forged->body.find("7×"), std::string::npos);
    // typografie=1 names an upload and x is no number; neither shows a report, whatever zmeny
    // says.
    for (std::string query : {"?typografie=1", "?typografie=x", "?typografie=1&zmeny=quotes.1"})
        EXPECT_EQ(client().Get((page + query).c_str())->body.find("typography-report"),
                  std::string::npos)
            << query;

    // front() is version 2, the typography version whose file the removal must delete.
    std::string stored = ms::get_manuscript_outline(id)->versions.front().stored_path;
    EXPECT_EQ(location(post_form(page + "/versions/2/remove", "")),
              page + "?skribon_event=version_removed");
    auto left = ms::get_manuscript_outline(id);
    ASSERT_EQ(left->versions.size(), 1u);
    EXPECT_EQ(left->versions.front().version_number, 1);
    EXPECT_FALSE(fs::exists(fs::u8path(stored)));
    // Only the newest of several, never the only one.
    EXPECT_EQ(post_form(page + "/versions/2/remove", "")->status, 409);
    EXPECT_EQ(post_form(page + "/versions/1/remove", "")->status, 409);
    EXPECT_EQ(ms::get_manuscript_outline(id)->versions.size(), 1u);

    // An edited typography version keeps its edits: it is not removed.
    upload("/manuscripts", "Druhá.txt", NEEDS_TYPOGRAPHY);
    std::string second = "/manuscripts/" + std::to_string(ms::list_manuscripts().front().id);
    // The edit rewrites the newest version, which is the typography one, so it now holds the
    // writer's text and refuses removal.
    save(second, "html=%3Cp%3EUpraveno.%3C%2Fp%3E");
    EXPECT_EQ(post_form(second + "/versions/2/remove", "")->status, 409);
}

// The page's upload script asks where to go instead of following a redirect, which would fetch
// (and analyse) the new page once more before the browser navigates to it.
TEST_F(Routes, UploadsAskingForJsonAreToldWhereToGo) {
    // The upload is sent with Accept: application/json; every answer, even for a refused type, is
    // 200 with the target in redirect, and the caller navigates itself.
    auto json_upload = [&](const std::string& path, const std::string& filename,
                           const std::string& content = CLEAN) {
        httplib::MultipartFormDataItems items{
            {"file", content, filename, "application/octet-stream"}};
        auto res = client().Post(path.c_str(), {{"Accept", "application/json"}}, items);
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        return Json::parse(res->body);
    };
    EXPECT_EQ(json_upload("/manuscripts", "Kniha.pdf")["redirect"], "/?error=nepodporovany_format");
    Json created = json_upload("/manuscripts", "Kniha.txt");
    ASSERT_EQ(ms::list_manuscripts().size(), 1u);
    std::string page = "/manuscripts/" + std::to_string(ms::list_manuscripts().front().id);
    EXPECT_EQ(created, (Json{{"ok", true}, {"redirect", page + "?skribon_event=uploaded"}}));
    // A further version that needs no typography redirects to the bare page, with no event or
    // typografie parameter.
    EXPECT_EQ(json_upload(page + "/versions", "Kniha.txt", CLEAN + "\n\nKonec.")["redirect"], page);
    EXPECT_EQ(json_upload(page + "/versions", "Kniha.rtf")["redirect"],
              page + "?error=nepodporovany_format");
}

// Compressing a page on the loopback interface costs seconds and saves nothing.
TEST_F(Routes, PagesAndAssetsAreSentUncompressedWhateverTheBrowserOffers) {
    int64_t id = create();
    auto cli = client();
    // With decompression off, a compressed reply would show its Content-Encoding header and an
    // unreadable body instead of being decoded by the client.
    cli.set_decompress(false);
    for (std::string path : {"/manuscripts/" + std::to_string(id), std::string("/")}) {
        auto res = cli.Get(path.c_str(), {{"Accept-Encoding", "gzip, deflate, br"}});
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_FALSE(res->has_header("Content-Encoding")) << path;
        EXPECT_NE(res->body.find("<!DOCTYPE html>"), std::string::npos) << path;
    }
}

TEST_F(Routes, AFileThatCannotBeReadAnswersACzechErrorPageAndStoresNothing) {
    // The file's fault: a 4xx page that says why, without advice to try again.
    for (auto [name, content, why] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Rozbitý.docx", "tohle není zip", "není dokument DOCX"},
             {"fake.doc", std::string(3000, '\x07'), "není dokument Word 97–2003 (DOC)"},
             {"Kniha.txt", "PK\x03\x04zbytek", "balík ZIP"},
             {"Prázdný.txt", "", "je prázdný"},
             {"Kniha.odt", "text", "není dokument ODT"},
         }) {
        auto res = upload("/manuscripts", name, content);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 422) << name;
        EXPECT_NE(res->body.find("Soubor se nepodařilo načíst"), std::string::npos) << name;
        EXPECT_NE(res->body.find(why), std::string::npos) << name;
        // The reason lies in the file, so the page must not suggest trying again.
        EXPECT_EQ(res->body.find("Zkuste to prosím znovu"), std::string::npos) << name;
        EXPECT_NE(res->body.find("href=\"/\""), std::string::npos) << "a way back";
    }
    EXPECT_TRUE(ms::list_manuscripts().empty());
    EXPECT_TRUE(fs::is_empty(paths::upload_staging_dir()));
}

TEST_F(Routes, UnknownAddressesAndBadParametersAnswerInCzech) {
    // An Accept header as a browser sends it; these routes answer HTML to it and JSON to other
    // clients.
    httplib::Headers browser{{"Accept", "text/html,application/xhtml+xml,*/*;q=0.8"}};
    auto missing = client().Get("/neexistuje", browser);
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("Stránka „/neexistuje“ neexistuje."), std::string::npos);
    EXPECT_NE(missing->body.find("href=\"/\""), std::string::npos);
    auto missing_json =
        client().Get("/neexistuje", httplib::Headers{{"Accept", "application/json"}});
    EXPECT_EQ(missing_json->status, 404);
    // Content types are checked by prefix because a charset may follow.
    EXPECT_EQ(missing_json->get_header_value("Content-Type").rfind("application/json", 0), 0u);

    // A page route: a page to a browser, JSON to other clients.
    auto page = client().Get("/manuscripts/abc", browser);
    EXPECT_EQ(page->status, 422);
    EXPECT_NE(page->body.find("musí být celé číslo"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    // With no Accept header at all, the page route answers JSON.
    auto page_json = client().Get("/manuscripts/abc");
    EXPECT_EQ(page_json->status, 422);
    EXPECT_EQ(page_json->get_header_value("Content-Type").rfind("application/json", 0), 0u);
    // A JSON route answers JSON even to a browser.
    auto suggest = client().Get("/spellcheck/suggest", browser);
    EXPECT_EQ(suggest->status, 422);
    EXPECT_EQ(suggest->get_header_value("Content-Type").rfind("application/json", 0), 0u);
}

TEST_F(Routes, ManuscriptPageGroupsFindingsLargestFirstInTableOrderOnTies) {
    // Two crutch words and two stock phrases, nothing else.
    int64_t id = create("Prostě zavrtěl hlavou.\n\nVlastně pokrčil rameny.");
    auto res = client().Get(("/manuscripts/" + std::to_string(id)).c_str());
    ASSERT_EQ(res->status, 200);
    // The groups' list (the header's export form names the groups too, in its own order).
    const std::string html = res->body.substr(res->body.find("id=\"groups-title\""));
    auto crutch = html.find("Berličková slova");
    auto cliche = html.find("Slohová klišé");
    auto repetitions = html.find("Opakování slov nablízko");
    ASSERT_NE(crutch, std::string::npos);
    EXPECT_LT(crutch, cliche);
    EXPECT_LT(cliche, repetitions);
    EXPECT_EQ(client()
                  .Get(("/manuscripts/" + std::to_string(id) + "?skribon_event=saved").c_str())
                  ->status,
              200);
}

TEST_F(Routes, EditSaveRewritesTheNewestVersionAndRedirectsByExport) {
    int64_t id = create();
    std::string base = "/manuscripts/" + std::to_string(id);
    struct Case {
        std::string body;
        std::string location;
    };
    // Only export=1 asks for an export; export=0, export=true and a missing field all redirect as
    // a plain save. Each save fetches a fresh token, so all four are accepted.
    for (const auto& c : std::vector<Case>{
             {"html=%3Cp%3EJedna.%3C%2Fp%3E&export=1", base + "?export=1&skribon_event=export"},
             {"html=%3Cp%3EDv%C4%9B.%3C%2Fp%3E&export=0", base + "?skribon_event=saved"},
             {"html=%3Cp%3ET%C5%99i%20slova%20tu.%3C%2Fp%3E&export=true",
              base + "?skribon_event=saved"},
             {"html=%3Cp%3ET%C5%99i%20slova%20tu.%3C%2Fp%3E", base + "?skribon_event=saved"},
         })
        EXPECT_EQ(location(save(base, c.body)), c.location) << c.body;
    auto m = ms::get_manuscript(id);
    // Four saves rewrote the one version in place instead of adding versions.
    ASSERT_EQ(m->versions.size(), 1u);
    EXPECT_EQ(m->versions[0].plain_text, U"Tři slova tu.");
    EXPECT_EQ(m->versions[0].word_count, 3);
    auto stored = fs::u8path(m->versions[0].stored_path);
    // A backup_ copy sits beside the stored file after the saves.
    EXPECT_TRUE(fs::exists(stored.parent_path() / ("backup_" + stored.filename().string())));

    // Without the edited text nothing is touched.
    auto res = save(base, "export=1");
    // A body without the html field is refused with 422 before anything is written.
    EXPECT_EQ(res->status, 422);
    EXPECT_EQ(ms::get_manuscript(id)->versions[0].plain_text, U"Tři slova tu.");
}

// The comparison a writer means: their two newest uploads, not an upload and its typography.
TEST_F(Routes, ComparisonPicksTheTwoNewestUploadsWithFallbacks) {
    int64_t id = create();
    std::string base = "/manuscripts/" + std::to_string(id);
    // A single version leaves nothing to compare, so the comparison sends the writer back to the
    // page.
    EXPECT_EQ(location(client().Get((base + "/diff").c_str())), base) << "one version only";
    // Reads the pair of version numbers the comparison page chose from its data-a and data-b
    // attributes, as "a→b", or "?" when the attributes are missing.
    auto pair = [&](const std::string& query) {
        auto res = client().Get((base + "/diff" + query).c_str());
        EXPECT_EQ(res->status, 200) << query;
        std::smatch m;
        std::regex attrs(R"re(id="diff-page" data-id="\d+" data-a="(\d+)" data-b="(\d+)")re");
        if (!std::regex_search(res->body, m, attrs)) return std::string("?");
        return m[1].str() + "→" + m[2].str();
    };
    // v1 and v2 uploads; v3 upload, v4 its typography; v5 upload, v6 its typography.
    upload(base + "/versions", "Kniha.txt", CLEAN + "\n\nNový konec.", std::nullopt, false);
    // With the pass always run on the versions route, these two uploads add 3 and 4, then 5 and 6;
    // the first, which needs no typography, added only 2.
    upload(base + "/versions", "Kniha.txt", NEEDS_TYPOGRAPHY, std::nullopt, false);
    upload(base + "/versions", "Kniha.txt", NEEDS_TYPOGRAPHY + "\n\nDál.", std::nullopt, false);
    ASSERT_EQ(ms::get_manuscript_outline(id)->versions.size(), 6u);
    struct Case {
        std::string query, pair;
    };
    // Without parameters the two newest uploads, 3 and 5, are compared, skipping typography
    // versions 4 and 6; unknown numbers such as 99 fall back to that pair. Given only b, the pairs
    // are 5→6, 3→4 and 6→1; given only a=1, b is upload 5. An explicit a=1&b=1 is kept as asked.
    for (const auto& c : std::vector<Case>{{"", "3→5"},
                                           {"?a=99&b=99", "3→5"},
                                           {"?b=6", "5→6"},
                                           {"?b=4", "3→4"},
                                           {"?a=1", "1→5"},
                                           {"?b=1", "6→1"},
                                           {"?a=1&b=1", "1→1"}})
        EXPECT_EQ(pair(c.query), c.pair) << c.query;
    // Numbers that are not whole, such as x or 1.0, answer 422.
    EXPECT_EQ(client().Get((base + "/diff?a=x").c_str())->status, 422);
    EXPECT_EQ(client().Get((base + "/diff?b=1.0").c_str())->status, 422);

    // One upload and its typography: those two. The newest offers no comparison with itself.
    upload("/manuscripts", "Jiná.txt", NEEDS_TYPOGRAPHY);
    base = "/manuscripts/" + std::to_string(ms::list_manuscripts().front().id);
    // With one upload and its typography version the default pair is those two.
    EXPECT_EQ(pair(""), "1→2");
    auto page = client().Get(base.c_str())->body;
    // The page's links are HTML-escaped, hence &amp;; there is a link comparing 1 with 2 but none
    // comparing the newest version with itself.
    EXPECT_EQ(page.find("diff?a=2&amp;b=2"), std::string::npos);
    EXPECT_NE(page.find("diff?a=1&amp;b=2"), std::string::npos);
}

// Hidden characters stay hidden unless asked: a paragraph whose only change is a no-break space
// is marked so the page can leave it out, and a changed word is struck and inserted whole.
TEST_F(Routes, ComparisonMarksSpaceKindsForHidingAndWordsWhole) {
    int64_t id = create("Šel k lesu.\n\nProkop přišel.");
    std::string base = "/manuscripts/" + std::to_string(id);
    // The second version turns the space after "k" into a no-break space and changes Prokop to
    // Prokůp.
    upload(base + "/versions", "Kniha.txt", "Šel k\u00A0lesu.\n\nProkůp přišel.", std::nullopt,
           false);
    auto body = client().Get((base + "/diff").c_str())->body;
    // The first paragraph differs only in a hidden character, so it is marked inv-only for the
    // page to hide.
    EXPECT_NE(body.find("<div class=\"diff-line changed inv-only\""), std::string::npos);
    // The replaced ordinary space is struck with the wd-sp class, naming it as a space.
    EXPECT_NE(body.find("<del class=\"wd wd-sp\"> </del>"), std::string::npos);
    EXPECT_NE(body.find("<del class=\"wd\">Prokop</del><ins class=\"wd\">Prokůp</ins>"),
              std::string::npos);
    // The note about hidden-only differences is absent because a visible word change is present.
    EXPECT_EQ(body.find("id=\"inv-note\""), std::string::npos) << "a visible change is there";

    // Version 3 differs from version 2 only by another no-break space, so comparing 2 with 3 shows
    // the note.
    upload(base + "/versions", "Kniha.txt", "Šel k\u00A0lesu.\n\nProkůp\u00A0přišel.", std::nullopt,
           false);
    body = client().Get((base + "/diff?a=2&b=3").c_str())->body;
    EXPECT_NE(body.find("id=\"inv-note\""), std::string::npos) << "only hidden characters differ";
}

// The same file sent again as a new version is not stored until the writer says so: the page's
// script gets the question as JSON, a plain form a page asking for the file once more.
TEST_F(Routes, UploadOfTheNewestTextAsksFirstAndStoresOnlyWhenConfirmed) {
    auto res = upload("/manuscripts", "Kniha.txt", NEEDS_TYPOGRAPHY);
    int64_t id = ms::list_manuscripts().front().id;
    std::string page = "/manuscripts/" + std::to_string(id);
    auto versions = [&] { return ms::get_manuscript_outline(id)->versions.size(); };
    ASSERT_EQ(versions(), 2u);
    // confirmed adds the stejny_text field that the server's question names, standing for the
    // writer's yes.
    auto send = [&](const std::string& content, bool json, bool confirmed) {
        httplib::MultipartFormDataItems items{
            {"file", content, "Kniha.txt", "application/octet-stream"}};
        if (confirmed) items.push_back({"stejny_text", "1", "", ""});
        httplib::Headers h;
        if (json) h.emplace("Accept", "application/json");
        return client().Post((page + "/versions").c_str(), h, items);
    };
    // The same as the upload before its typography version, and the same as that version.
    std::string corrected = to_utf8(ms::get_manuscript(id)->versions.front().plain_text);
    // Both the original upload text, equal to version 1, and the corrected text, equal to the
    // newest version, raise the question.
    for (const std::string& same : {NEEDS_TYPOGRAPHY, corrected}) {
        auto asked = send(same, true, false);
        // The script gets 409 with the question and the name of the field that confirms it.
        EXPECT_EQ(asked->status, 409);
        EXPECT_EQ(
            Json::parse(asked->body),
            (Json{{"ok", false},
                  {"question", "Tento soubor má stejný text jako nejnovější verze. Přesto nahrát?"},
                  {"confirm_field", "stejny_text"}}));
        // A plain form gets a 409 page that asks again and carries the confirming field.
        auto form = send(same, false, false);
        EXPECT_EQ(form->status, 409);
        EXPECT_NE(form->body.find("Přesto nahrát?"), std::string::npos);
        EXPECT_NE(form->body.find("name=\"stejny_text\""), std::string::npos);
    }
    EXPECT_EQ(versions(), 2u);
    EXPECT_TRUE(fs::is_empty(paths::upload_staging_dir())) << "nothing is kept while asking";

    // Confirmed, the upload is stored and the pass adds its typography version: from 2 to 4.
    EXPECT_EQ(Json::parse(send(NEEDS_TYPOGRAPHY, true, true)->body)["ok"], true);
    EXPECT_EQ(versions(), 4u) << "confirmed: the upload and its typography version";
    // A different text needing no typography is stored at once as one version, making 5.
    EXPECT_EQ(send(CLEAN, false, false)->status, 303) << "another text is not asked about";
    EXPECT_EQ(versions(), 5u);
}

TEST_F(Routes, DownloadsCarryTheirNames) {
    int64_t id = create();
    {
        // The name is set straight in the database to one with characters a file name cannot hold.
        db::Connection conn;
        db::Statement st(conn, "UPDATE manuscript SET name = ? WHERE id = ?");
        st.bind(1, std::string("Můj: román?")).bind(2, id).run();
        conn.commit();
    }
    std::string base = "/manuscripts/" + std::to_string(id);
    auto file = client().Get((base + "/export").c_str());
    ASSERT_EQ(file->status, 200);
    // The export of an unedited TXT manuscript is its text as uploaded.
    EXPECT_EQ(file->body, CLEAN);
    EXPECT_EQ(file->get_header_value("Content-Type"), "text/plain");
    // The client here decodes the header's percent-escapes; the name is the safe one.
    EXPECT_NE(file->get_header_value("Content-Disposition").find("UTF-8''Můj_ román_.txt"),
              std::string::npos)
        << file->get_header_value("Content-Disposition");

    auto pdf = client().Get((base + "/summary.pdf").c_str());
    ASSERT_EQ(pdf->status, 200);
    EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
    EXPECT_EQ(pdf->body.rfind("%PDF", 0), 0u);
    // Offered under the manuscript's name; the copy kept in data/exports keeps its own name.
    EXPECT_NE(pdf->get_header_value("Content-Disposition").find("UTF-8''Můj_ román_ – shrnutí.pdf"),
              std::string::npos)
        << pdf->get_header_value("Content-Disposition");
    // The server keeps its own copy in exports under manuscript_<id>_v1_shrnuti.pdf whatever the
    // manuscript is called.
    EXPECT_TRUE(fs::exists(paths::exports_dir() /
                           ("manuscript_" + std::to_string(id) + "_v1_shrnuti.pdf")));
    // The page proposes the same name to the window's save dialog.
    EXPECT_NE(client().Get(base.c_str())->body.find("data-save-as=\"Můj_ román_ – shrnutí.pdf\""),
              std::string::npos);

    auto freq = client().Get((base + "/frequency").c_str());
    ASSERT_EQ(freq->status, 200);
    EXPECT_EQ(freq->body.rfind(R"({"terms":)", 0), 0u);
}

TEST_F(Routes, SafeFilenames) {
    struct Case {
        std::string in, want;
    };
    // The cases pin the rule: an empty name or dots alone become "rukopis"; < and > become
    // underscores; surrounding spaces and dots go, as in "  ..Kniha..  " to "Kniha"; "a. ." loses
    // only its last dot and becomes "a. "; a tab becomes an underscore.
    for (const auto& c : std::vector<Case>{{"", "rukopis"},
                                           {"...", "rukopis"},
                                           {"<>", "__"},
                                           {"  ..Kniha..  ", "Kniha"},
                                           {"a. .", "a. "},
                                           {"Můj: román?", "Můj_ román_"},
                                           {"\tTab", "_Tab"}})
        EXPECT_EQ(routes::safe_filename(c.in), c.want) << c.in;
}

TEST_F(Routes, SwitchesFlipTheirFlagFiles) {
    // Gives the answer's body, or "(no answer)" so a failed request shows in the comparison
    // instead of crashing.
    auto json = [&](const char* method, const char* path) {
        auto res = std::string(method) == "GET" ? client().Get(path) : post_form(path, "");
        return res ? res->body : std::string("(no answer)");
    };
    EXPECT_EQ(json("GET", "/skribon/state"), R"({"enabled":true})");
    // Turning Skribon off writes skribon_disabled.flag; turning it on again removes the file, so
    // the flag's presence is the state.
    EXPECT_EQ(json("POST", "/skribon/toggle"), R"({"enabled":false})");
    EXPECT_TRUE(fs::exists(paths::data_dir() / "skribon_disabled.flag"));
    EXPECT_EQ(json("GET", "/skribon/state"), R"({"enabled":false})");
    EXPECT_EQ(json("POST", "/skribon/toggle"), R"({"enabled":true})");
    EXPECT_FALSE(fs::exists(paths::data_dir() / "skribon_disabled.flag"));
    // Night mode and typewriter sound start off: the first toggle turns each on and the second off
    // again.
    for (const char* sw : {"/night-mode/toggle", "/typewriter-sound/toggle"}) {
        EXPECT_EQ(json("POST", sw), R"({"enabled":true})") << sw;
        EXPECT_EQ(json("POST", sw), R"({"enabled":false})") << sw;
    }
    // The page shows night mode from the flag on the next render.
    json("POST", "/night-mode/toggle");
    // After one more toggle night mode is on, and the next render of the library carries the night
    // class.
    EXPECT_NE(client().Get("/")->body.find(" night"), std::string::npos);
    EXPECT_EQ(json("POST", "/welcome/dismiss"), R"({"ok":true})");
    EXPECT_EQ(json("POST", "/welcome/dismiss"), R"({"ok":true})");
    // Dismissing the welcome twice answers ok both times and leaves an empty flag file.
    EXPECT_EQ(fs::file_size(paths::data_dir() / "welcome_shown.flag"), 0u);
    auto suggest = client().Get("/spellcheck/suggest?word=%20babicka");
    ASSERT_EQ(suggest->status, 200);
    // The word is echoed back as sent, leading space included.
    EXPECT_EQ(suggest->body.rfind(R"({"word":" babicka","suggestions":[)", 0), 0u);
}

TEST_F(Routes, WhitelistAndDismissalFollowAcceptAndScope) {
    int64_t id = create();
    std::string base = "/manuscripts/" + std::to_string(id);
    struct Case {
        std::optional<std::string> accept;
        std::string body;
        bool json;
    };
    // JSON is chosen by the Accept header: application/json alone or listed after text/html with a
    // lower q gets JSON; text/html or no header gets a redirect. Only scope=global is global, not
    // GLOBAL, and the last case, whose word is only spaces, stores nothing.
    for (const auto& c :
         std::vector<Case>{{"application/json", "word=Jann", true},
                           {"text/html, application/json;q=0.9", "word=Jana&scope=global", true},
                           {"text/html", "word=Jen&scope=", false},
                           {std::nullopt, "word=Anna&scope=GLOBAL", false},
                           {"Application/JSON", "word=%20%20", false}}) {
        httplib::Headers h;
        if (c.accept) h.emplace("Accept", *c.accept);
        auto res = post_form(base + "/whitelist", c.body, h);
        if (c.json) {
            // The new entry's id, so the page can offer its removal at once.
            auto answer = Json::parse(res->body);
            EXPECT_EQ(answer["ok"], true) << c.body;
            // In this empty table the first two entries get ids 1 and 2, so each new id equals the
            // count after insertion.
            EXPECT_EQ(answer["id"], count("whitelist_entry")) << c.body;
        } else {
            EXPECT_EQ(res->status, 303) << c.body;
            EXPECT_EQ(location(res), base) << c.body;
        }
    }
    // Four stored out of five cases, one of them global.
    EXPECT_EQ(count("whitelist_entry"), 4);
    EXPECT_EQ(count("whitelist_entry", "manuscript_id IS NULL"), 1)
        << "only scope=global is global";

    auto res = post_form(base + "/whitelist/1/delete", "");
    EXPECT_EQ(location(res), base);
    EXPECT_EQ(count("whitelist_entry"), 3);
    res = post_form(base + "/whitelist/2/delete", "", {{"Accept", "application/json"}});
    EXPECT_EQ(res->body, R"({"ok":true})");
    EXPECT_EQ(count("whitelist_entry"), 2);

    // The same key sent twice, an empty key and no key all answer ok, but only one finding is
    // recorded as dismissed.
    for (const char* body : {"key=opakovani%7C3%7C17%7Cprost%C4%9B",
                             "key=opakovani%7C3%7C17%7Cprost%C4%9B", "key=", ""})
        EXPECT_EQ(post_form(base + "/dismiss", body)->body, R"({"ok":true})");
    EXPECT_EQ(count("dismissed_finding"), 1);
    auto missing = post_form("/manuscripts/999/dismiss", "key=a");
    // A form dismissing on a missing manuscript is sent back to the library rather than answered
    // with JSON.
    EXPECT_EQ(missing->status, 303) << "no such manuscript: a form goes back to the library";
    EXPECT_EQ(location(missing), "/");
}

TEST_F(Routes, CustomWordsAreTrimmedAndDuplicatesRefused) {
    struct Case {
        std::string body, location;
    };
    // The phrase is trimmed before storing, a repeat in the same category is refused as a
    // duplicate, the same word under another category is accepted, and a blank phrase is refused
    // as empty.
    for (const auto& c : std::vector<Case>{
             {"category=berlickove_slovo&phrase=%20jaksi%20", "/settings?notice=pridano"},
             {"category=berlickove_slovo&phrase=jaksi", "/settings?error=duplicitni"},
             {"category=kli%C5%A1e&phrase=jaksi", "/settings?notice=pridano"},
             {"category=kli%C5%A1e&phrase=%20", "/settings?error=prazdne"},
         })
        EXPECT_EQ(location(post_form("/settings/custom-words", c.body)), c.location) << c.body;
    // An unknown category is a bad request, not a redirect.
    EXPECT_EQ(post_form("/settings/custom-words", "category=jine&phrase=x")->status, 422);
    // Two stored: jaksi as a crutch word and jaksi as a stock phrase.
    EXPECT_EQ(count("custom_style_word"), 2);
    auto page = client().Get("/settings?error=duplicitni");
    EXPECT_NE(page->body.find("už v seznamu je"), std::string::npos);

    // A custom crutch word shows on the next view of a manuscript.
    int64_t id = create("Jaksi to nešlo.");
    auto view = client().Get(("/manuscripts/" + std::to_string(id)).c_str());
    // The custom crutch word turns up on the manuscript page as a finding key naming its category
    // and word.
    EXPECT_NE(view->body.find("\"berlickove_slovo|0|0|jaksi\""), std::string::npos);

    EXPECT_EQ(location(post_form("/settings/custom-words/1/delete", "")),
              "/settings?notice=odebrano");
    // Deleting entry 1, the crutch word, leaves the stock phrase.
    EXPECT_EQ(count("custom_style_word"), 1);
}

TEST_F(Routes, SettingsListBuiltInWordsAndEveryDictionaryEntryWithRemoval) {
    // Vlastně is already a built-in crutch word, so adding it is refused and nothing is stored.
    EXPECT_EQ(location(post_form("/settings/custom-words",
                                 "category=berlickove_slovo&phrase=Vlastn%C4%9B")),
              "/settings?error=vestavene");
    EXPECT_EQ(count("custom_style_word"), 0);
    auto page = client().Get("/settings?error=vestavene")->body;
    EXPECT_NE(page.find("mezi vestavěnými"), std::string::npos);
    // The built-in lists are shown, read-only.
    EXPECT_NE(page.find("id=\"builtin-crutch\""), std::string::npos);
    EXPECT_NE(page.find("<li>svým způsobem</li>"), std::string::npos);
    EXPECT_NE(page.find("<li>zavrtěl hlavou</li>"), std::string::npos);

    create(CLEAN, "Alfa.txt");
    create(CLEAN, "Beta.txt");
    // Gives the id of the manuscript with that name, or 0 when none has it.
    auto id_of = [](const std::string& name) {
        for (const auto& m : ms::list_manuscripts())
            if (m.name == name) return m.id;
        return int64_t{0};
    };
    int64_t a = id_of("Alfa"), b = id_of("Beta");
    post_form("/manuscripts/" + std::to_string(a) + "/whitelist", "word=Kuba");
    post_form("/manuscripts/" + std::to_string(b) + "/whitelist", "word=Bětka");
    post_form("/manuscripts/" + std::to_string(b) + "/whitelist", "word=Adam");
    // Settings posts redirect to the #slovnik anchor; the word is stored trimmed as a global
    // entry.
    EXPECT_EQ(location(post_form("/settings/whitelist", "word=%20Proškovi%20")),
              "/settings?notice=slovo_pridano#slovnik");
    EXPECT_EQ(location(post_form("/settings/whitelist", "word=%20")),
              "/settings?error=prazdne#slovnik");
    // A 201-character word is refused as too long and not stored.
    EXPECT_EQ(location(post_form("/settings/whitelist", "word=" + std::string(201, 'x'))),
              "/settings?error=dlouhe_slovo#slovnik");
    EXPECT_EQ(count("whitelist_entry", "manuscript_id IS NULL AND word = 'Proškovi'"), 1);

    // Global entries, then each manuscript's own under its name, words in order.
    page = client().Get("/settings")->body;
    auto at = [&](const std::string& text) { return page.find(text); };
    ASSERT_NE(at("id=\"slovnik\""), std::string::npos);
    // Global entries come first, then each manuscript under its linked name, manuscripts in name
    // order and words sorted within each, so Adam precedes Bětka.
    EXPECT_LT(at("Proškovi"), at(">Alfa</a>"));
    EXPECT_LT(at(">Alfa</a>"), at("Kuba"));
    EXPECT_LT(at("Kuba"), at(">Beta</a>"));
    EXPECT_LT(at(">Beta</a>"), at("Adam"));
    EXPECT_LT(at("Adam"), at("Bětka"));

    std::smatch m;
    // Kuba's removal form is found by its button title to learn the entry's id, which the test
    // does not fix in advance.
    ASSERT_TRUE(std::regex_search(
        page, m,
        std::regex(
            R"re(/settings/whitelist/(\d+)/delete"><button type="submit" class="btn btn-icon" title="Odebrat Kuba")re")));
    EXPECT_EQ(location(post_form("/settings/whitelist/" + m[1].str() + "/delete", "")),
              "/settings?notice=odebrano#slovnik");
    EXPECT_EQ(count("whitelist_entry", "word = 'Kuba'"), 0);
    // Three remain: Proškovi, Bětka and Adam.
    EXPECT_EQ(count("whitelist_entry"), 3);
    EXPECT_EQ(post_form("/settings/whitelist/x/delete", "")->status, 422);
}

TEST_F(Routes, PagesPrintNumbersTheCzechWayAndKeepDataAsItIs) {
    std::string text;
    // Every tenth word ends a paragraph, so there are 1234 words in 124 paragraphs, printed with a
    // no-break space as thousands separator.
    for (int i = 0; i < 1234; ++i) text += i % 10 == 9 ? "slovo.\n\n" : "slovo ";
    int64_t id = create(text);
    auto page = client().Get(("/manuscripts/" + std::to_string(id)).c_str())->body;
    const std::string nbsp = "\u00A0";
    EXPECT_NE(page.find("<dd id=\"stat-words\">1" + nbsp + "234</dd>"), std::string::npos);
    EXPECT_NE(page.find("<span class=\"num\">1" + nbsp + "234</span> slov"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, std::regex(R"re(<dd id="stat-pages">([^<]*)</dd>)re")));
    // The page count is a fraction printed with a decimal comma and no dot.
    EXPECT_NE(m[1].str().find(','), std::string::npos) << m[1];
    EXPECT_EQ(m[1].str().find('.'), std::string::npos) << m[1];
    auto library = client().Get("/")->body;
    EXPECT_NE(library.find("<span class=\"num\">1" + nbsp + "234</span>"), std::string::npos);

    // The chapter table as well: every figure with a decimal comma, the plain one kept as data.
    std::string chapters = "Kapitola 1\n\n";
    // Four hundred sentences, one in three of them dialogue, make the first chapter long enough
    // for fractional figures.
    for (int i = 0; i < 400; ++i) chapters += i % 3 ? "Šel dál a dál. " : "„Pojď,“ řekla. ";
    chapters += "\n\nKapitola 2\n\nByl večer a bylo ticho všude kolem.";
    auto table = client().Get(("/manuscripts/" + std::to_string(create(chapters))).c_str())->body;
    size_t from = table.find("id=\"chapter-table\"");
    ASSERT_NE(from, std::string::npos);
    // Only the chapter table, up to its closing tag, is searched for cells.
    table = table.substr(from, table.find("</table>", from) - from);
    std::regex cell(R"re(<td class="num" data-value="([^"]*)">([^<&]*))re");
    int cells = 0;
    for (auto it = std::sregex_iterator(table.begin(), table.end(), cell);
         it != std::sregex_iterator(); ++it, ++cells) {
        std::string value = (*it)[1], shown = (*it)[2];
        EXPECT_EQ(shown.find('.'), std::string::npos) << shown;
        // A data value with a fractional part other than .0 must be shown with a comma; values
        // ending in .0 may be shown as whole numbers.
        if (value.find('.') != std::string::npos && value.find(".0") == std::string::npos) {
            EXPECT_NE(shown.find(','), std::string::npos) << value << " shown as " << shown;
        }
    }
    EXPECT_EQ(cells, 10) << "five figures in each of two chapters";
    // What scripts and other programs read stays plain.
    EXPECT_NE(page.find("data-id=\"" + std::to_string(id) + "\""), std::string::npos);
    auto freq = client().Get(("/manuscripts/" + std::to_string(id) + "/frequency").c_str())->body;
    // The JSON for other programs carries no no-break spaces.
    EXPECT_EQ(freq.find(nbsp), std::string::npos);
}

TEST_F(Routes, ForeignPagesAreRefusedOnTheApplicationsRoutes) {
    int64_t id = create();
    std::string base = "/manuscripts/" + std::to_string(id);
    // Even a GET is refused when the Host header names a foreign site.
    EXPECT_EQ(client().Get(base.c_str(), {{"Host", own("evil.example")}})->status, 403);
    for (std::string path :
         {base + "/dismiss", base + "/whitelist", base + "/delete",
          std::string("/manuscripts/delete-all"), std::string("/night-mode/toggle")})
        EXPECT_EQ(post_form(path, "key=a&word=a", {{"Origin", "http://evil.example"}})->status, 403)
            << path;
    // Without an Origin: a foreign page's Referer, or nothing at all, deletes nothing.
    httplib::Client bare(http_app::HOST, port);
    for (const httplib::Headers& h :
         {httplib::Headers{{"Referer", "http://evil.example/"}}, httplib::Headers{}})
        EXPECT_EQ(bare.Post("/manuscripts/delete-all", h, "", "application/x-www-form-urlencoded")
                      ->status,
                  403);
    // The foreign requests deleted nothing; a post with the application's own origin still works.
    EXPECT_EQ(ms::list_manuscripts().size(), 1u);
    EXPECT_EQ(
        post_form(base + "/dismiss", "key=a", {{"Origin", "http://" + own("127.0.0.1")}})->body,
        R"({"ok":true})");
}

TEST_F(Routes, EditSaveRefusesAStalePanelWith409AndKeepsTheRow) {
    int64_t id = create();
    std::string base = "/manuscripts/" + std::to_string(id);
    auto page = client().Get(base.c_str());
    ASSERT_EQ(page->status, 200);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        page->body, m, std::regex(R"re(name="revision" id="save-revision" value="([^"]+)")re")));
    std::string token = m[1];

    // The first save with the scraped token is accepted and the token is then outdated.
    EXPECT_EQ(
        location(post_form(base + "/edit", "html=%3Cp%3EPrvn%C3%AD.%3C%2Fp%3E&revision=" + token)),
        base + "?skribon_event=saved");
    // The same panel saved again (another tab): refused, to a form and to the page's script.
    auto form = post_form(base + "/edit", "html=%3Cp%3EStar%C3%A9.%3C%2Fp%3E&revision=" + token);
    EXPECT_EQ(form->status, 409);
    EXPECT_NE(form->body.find("Rukopis se mezitím změnil"), std::string::npos);
    auto json = post_form(base + "/edit", "html=%3Cp%3EStar%C3%A9.%3C%2Fp%3E&revision=" + token,
                          {{"Accept", "application/json"}});
    EXPECT_EQ(json->status, 409);
    auto body = Json::parse(json->body);
    EXPECT_EQ(body["ok"], false);
    EXPECT_NE(body["error"].get<std::string>().find("Váš text zůstal v editoru"),
              std::string::npos);
    // Both refusals left the text of the first save in place.
    EXPECT_EQ(ms::get_manuscript(id)->versions[0].plain_text, U"První.");

    // Without a token, or with an empty one, the panel may be just as outdated.
    for (std::string none : {"", "&revision="}) {
        auto blind = post_form(base + "/edit", "html=%3Cp%3ENov%C3%A9.%3C%2Fp%3E" + none,
                               {{"Accept", "application/json"}});
        EXPECT_EQ(blind->status, 409) << none;
        EXPECT_NE(
            Json::parse(blind->body)["error"].get<std::string>().find("načtěte stránku znovu"),
            std::string::npos);
    }
    EXPECT_EQ(ms::get_manuscript(id)->versions[0].plain_text, U"První.");
    auto fresh = save(base, "html=%3Cp%3ENov%C3%A9.%3C%2Fp%3E", {{"Accept", "application/json"}});
    EXPECT_EQ(fresh->status, 200);
    // A JSON save answers 200 with the redirect and a fresh token in revision.
    EXPECT_EQ(Json::parse(fresh->body)["redirect"], base + "?skribon_event=saved");
    // The answer's token lets a panel that stays open save again.
    auto again = post_form(base + "/edit",
                           "html=%3Cp%3EZnovu.%3C%2Fp%3E&revision=" +
                               Json::parse(fresh->body)["revision"].get<std::string>(),
                           {{"Accept", "application/json"}});
    // The token from the previous answer is accepted, so the same open panel can save repeatedly.
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(ms::get_manuscript(id)->versions[0].plain_text, U"Znovu.");
}

TEST_F(Routes, SaveHistoryIsListedDownloadedAndRestored) {
    int64_t id = create();
    std::string base = "/manuscripts/" + std::to_string(id);
    // Before any save there is no history section on the page.
    EXPECT_EQ(client().Get(base.c_str())->body.find("Dřívější stavy"), std::string::npos);
    save(base, "html=%3Cp%3EUpraveno.%3C%2Fp%3E");
    auto page = client().Get(base.c_str());
    ASSERT_NE(page->body.find("Dřívější stavy"), std::string::npos);
    std::smatch m;
    // The history link's number identifies the state saved before the edit.
    ASSERT_TRUE(std::regex_search(page->body, m, std::regex(base + R"re(/history/(\d+)")re")));
    std::string state = m[1];

    auto download = client().Get((base + "/history/" + state).c_str());
    ASSERT_EQ(download->status, 200);
    // The saved state is the text before the edit, offered for download with "(stav" in its file
    // name.
    EXPECT_EQ(download->body, CLEAN);
    EXPECT_NE(download->get_header_value("Content-Disposition").find("(stav "), std::string::npos);
    // An unknown state sends the writer back to the page.
    EXPECT_EQ(location(client().Get((base + "/history/999").c_str())), base);

    // Restoring needs a current revision token like an edit; without one it answers 409.
    EXPECT_EQ(post_form(base + "/history/" + state + "/restore", "")->status, 409);
    EXPECT_EQ(location(post_form(base + "/history/" + state + "/restore", revision(base))),
              base + "?skribon_event=saved");
    // The restored text is the original upload again.
    EXPECT_EQ(to_utf8(ms::get_manuscript(id)->versions[0].plain_text), CLEAN);
    EXPECT_EQ(location(post_form(base + "/history/999/restore", "")), base);
}

TEST_F(Routes, TxtManuscriptsDisableFormattingWithAReason) {
    int64_t txt = create();
    auto page = client().Get(("/manuscripts/" + std::to_string(txt)).c_str());
    // A TXT manuscript's formatting buttons are disabled and the page says why.
    EXPECT_NE(page->body.find("data-cmd=\"bold\" disabled"), std::string::npos);
    EXPECT_NE(page->body.find("neumí uložit tučné písmo, kurzívu ani zarovnání"),
              std::string::npos);
}

TEST_F(Routes, WhitelistedNameIsAcceptedInItsInflectedFormsOnThePage) {
    const fs::path dictionary = fs::path(SKRIBON_SOURCE_DIR) / "runtime" / "hunspell";
    // Skipped without the dictionary; otherwise it is shared into the project folder where the
    // server looks for it.
    if (!fs::exists(dictionary / "cs_CZ.dic")) GTEST_SKIP() << "dictionary missing";
    test_support::share_folder(dictionary, root / "runtime" / "hunspell");

    int64_t id = create(
        "Carson přišel. Viděl jsem Carsona, mluvil s Carsonem a dal to Carsonovi. Carsone, pojď! "
        "Praha je daleko, řekl např. Carsonx.");
    std::string base = "/manuscripts/" + std::to_string(id);
    // Collects the words the page marks as misspelt, with the page itself for further checks.
    auto marked = [&] {
        auto res = client().Get(base.c_str());
        EXPECT_EQ(res->status, 200);
        std::set<std::string> words;
        const std::string tag = "<mark class=\"spell-error\" data-word=\"";
        for (size_t at = res->body.find(tag); at != std::string::npos;
             at = res->body.find(tag, at + 1)) {
            size_t from = at + tag.size();
            words.insert(res->body.substr(from, res->body.find('"', from) - from));
        }
        return std::make_pair(words, res->body);
    };
    using Set = std::set<std::string>;
    // All five inflected forms of Carson and the made-up Carsonx are marked; Praha and the
    // abbreviation are known to the dictionary.
    EXPECT_EQ(marked().first,
              (Set{"Carson", "Carsona", "Carsonem", "Carsonovi", "Carsone", "Carsonx"}));

    // The page learns which of its marked forms the new entry covers, inflected ones too.
    auto added = post_form(base + "/whitelist",
                           "word=Carson&forms=Carson%0D%0ACarsona%0ACarsonem%0ACarsonovi%0A"
                           "Carsone%0ACarsonx%0A%0A",
                           {{"Accept", "application/json"}});
    EXPECT_EQ(Json::parse(added->body)["covered"],
              (Json{"Carson", "Carsona", "Carsonem", "Carsonovi", "Carsone"}));
    auto [words, html] = marked();
    EXPECT_EQ(words, Set{"Carsonx"});
    // The page names the model the entry inflects like.
    EXPECT_NE(html.find("skloňuje se jako Petr"), std::string::npos);

    // Another model: as one that does not inflect only the word itself is accepted.
    int64_t entry = whitelist_service::list_entries(id).front().id;
    std::string model = base + "/whitelist/" + std::to_string(entry) + "/model";
    // The model "-" makes the entry non-inflecting, so only Carson itself is accepted and its
    // inflected forms are marked again.
    EXPECT_EQ(location(post_form(model, "model=-")), base);
    std::tie(words, html) = marked();
    EXPECT_EQ(words, (Set{"Carsona", "Carsonem", "Carsonovi", "Carsone", "Carsonx"}));
    EXPECT_NE(html.find("nesklonné"), std::string::npos);
    // An unknown model is refused with 422; Petr brings the inflected forms back.
    EXPECT_EQ(post_form(model, "model=Bogus")->status, 422);
    EXPECT_EQ(location(post_form(model, "model=Petr")), base);
    EXPECT_EQ(marked().first, Set{"Carsonx"});

    // A word the dictionary knows, whitelisted everywhere and removed again, stays known.
    post_form(base + "/whitelist", "word=Praha&scope=global");
    // The global Praha entry is found through the manuscript's list and deleted.
    for (const auto& e : whitelist_service::list_entries(id))
        if (e.word == "Praha")
            post_form(base + "/whitelist/" + std::to_string(e.id) + "/delete", "");
    EXPECT_EQ(marked().first, Set{"Carsonx"});
    // Removing the entry does not make a dictionary word unknown.
    EXPECT_TRUE(spelling::check_spelling(U"Praha, Prahy, Praze").empty());
}

TEST_F(Routes, AKeptPageRunsNoAnalysisAgainAndEveryChangeOfItsInputsReachesIt) {
    const fs::path dictionary = fs::path(SKRIBON_SOURCE_DIR) / "runtime" / "hunspell";
    if (!fs::exists(dictionary / "cs_CZ.dic")) GTEST_SKIP() << "dictionary missing";
    test_support::share_folder(dictionary, root / "runtime" / "hunspell");

    const std::string text = "Prostě šel domů.\n\nVlastně Xyzzyq spal a snil.";
    int64_t id = create(text);
    std::string base = "/manuscripts/" + std::to_string(id);
    // The page, and whether the server analysed the text for it.
    auto view = [&] {
        // analyses_run is a counter; comparing it before and after the request tells whether this
        // view ran the analysis.
        size_t before = manuscript_page::analyses_run();
        auto res = client().Get(base.c_str());
        EXPECT_EQ(res->status, 200);
        return std::make_pair(res->body, manuscript_page::analyses_run() != before);
    };
    auto crutch_count = [](const std::string& html) {
        std::smatch m;
        std::regex group(R"re(Berličková slova</span><span class="badge count">(\d+)<)re");
        // Reads the count on the crutch-word group, or -1 when the group is not listed.
        return std::regex_search(html, m, group) ? std::stoi(m[1].str()) : -1;
    };
    const std::string xyzzyq = "<mark class=\"spell-error\" data-word=\"Xyzzyq\"";

    auto [first, analysed] = view();
    EXPECT_TRUE(analysed);
    EXPECT_NE(first.find(xyzzyq), std::string::npos);
    // The text holds two crutch words, Prostě and Vlastně.
    EXPECT_EQ(crutch_count(first), 2);
    auto [again, analysed_again] = view();
    EXPECT_FALSE(analysed_again) << "a repeated view is served from the kept page";
    // A repeated view runs no analysis and gives the same bytes.
    EXPECT_EQ(again, first);

    post_form(base + "/whitelist", "word=Xyzzyq");
    auto [whitelisted, after_whitelist] = view();
    EXPECT_TRUE(after_whitelist);
    EXPECT_EQ(whitelisted.find(xyzzyq), std::string::npos);

    // The key is built exactly as the server builds it, from the first crutch word the detector
    // finds, so the dismissal matches that finding.
    Finding crutch = style_service::detail::detect_crutch_words(from_utf8(text)).front();
    post_form(base + "/dismiss",
              "key=" + httplib::detail::encode_query_param(dismiss_service::make_key(crutch)));
    auto [dismissed, after_dismissal] = view();
    EXPECT_TRUE(after_dismissal);
    // One of the two crutch words is dismissed, so the group now counts one.
    EXPECT_EQ(crutch_count(dismissed), 1);

    // Switching off the crutch-word rule in the manuscript's profile is another input of the kept
    // page.
    post_form(base + "/profile", "pravidlo:crutch_words=off");
    auto [switched_off, after_profile] = view();
    EXPECT_TRUE(after_profile);
    EXPECT_EQ(crutch_count(switched_off), -1) << "a switched-off group is not listed";
    // With nothing changed since, the next view comes from the kept page again.
    EXPECT_FALSE(view().second);

    // An edit of the text is a new page as well.
    ASSERT_EQ(
        save(base, "html=" + httplib::detail::encode_query_param("<p>Prostě spal.</p>"))->status,
        303);
    // The edit changed the text, so the next view analyses afresh.
    EXPECT_TRUE(view().second);
}
