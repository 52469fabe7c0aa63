// Saving through the program's own dialog, asked for by its pages in a browser window: the file
// the server would have sent is written where the writer chose, whole, or nothing is written.
#include "app/save_dialog.hpp"

#include <gtest/gtest.h>

#include "store/manuscript_service.hpp"
#include "support/app_server.hpp"

using namespace skribon;
namespace fs = std::filesystem;

namespace {

// Each test gets an empty output folder and a dialog callback that records every proposed name in
// asked and answers with answer.
class SaveDialogRoutes : public test_support::AppServer {
  protected:
    void SetUp() override {
        AppServer::SetUp();
        out_dir = test_support::make_temp_dir("skribon-ulozeni");
        // An empty answer returns no choice, which the route takes as a cancel; otherwise the one
        // chosen path is answer.
        save_dialog::install([this](const export_bridge::SaveDialogRequest& r) {
            asked.push_back(r.proposed_name);
            if (answer.empty()) return std::optional<std::vector<std::string>>{};
            return std::optional<std::vector<std::string>>{{answer}};
        });
    }
    void TearDown() override {
        // The callback captures this fixture, so it is uninstalled first; errors from remove_all
        // are dropped so cleanup never throws.
        save_dialog::install(nullptr);
        std::error_code ec;
        fs::remove_all(out_dir, ec);
        AppServer::TearDown();
    }
    // A failed request yields null; otherwise the status goes to last_status and the body is
    // parsed without throwing, so a non-JSON reply gives a value that is not an object instead of
    // aborting the test.
    Json post(const std::string& path, const Json& body, httplib::Headers headers = {}) {
        headers.emplace("Accept", "application/json");
        auto res = client().Post(path.c_str(), headers, body.dump(), "application/json");
        EXPECT_TRUE(res);
        if (!res) return nullptr;
        last_status = res->status;
        return Json::parse(res->body, nullptr, false);
    }
    // Converts through the platform helpers both ways so non-ASCII names keep their UTF-8 form.
    std::string target(const std::string& name) {
        return platform::path_to_utf8(out_dir / platform::path_from_utf8(name));
    }

    fs::path out_dir;
    std::string answer;
    std::vector<std::string> asked;
    int last_status = 0;
};

// The page marker and the save route both need an installed dialog; after install(nullptr) the
// marker is gone and the route answers ok false.
TEST_F(SaveDialogRoutes, PagesOfferTheDialogOnlyWhileOneIsInstalled) {
    auto page = client().Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("data-save-dialog=\"1\""), std::string::npos);
    save_dialog::install(nullptr);
    page = client().Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("data-save-dialog"), std::string::npos);
    EXPECT_EQ(post("/okno/ulozit", {{"path", "/static/app.js"}, {"name", "a.js"}})["ok"], false);
}

// The route adds the proposed name's ".js" to the extensionless answer; the saved bytes must equal
// what GET serves for the same path.
TEST_F(SaveDialogRoutes, ADownloadIsWrittenWholeWhereTheWriterChose) {
    answer = target("Shrnutí knihy");  // the dialog's answer without the extension
    Json res = post("/okno/ulozit", {{"path", "/static/app.js"}, {"name", "Kniha – shrnutí.js"}});
    ASSERT_EQ(res["ok"], true) << res.dump();
    EXPECT_EQ(res["path"], answer + ".js");
    EXPECT_EQ(asked, std::vector<std::string>{"Kniha – shrnutí.js"});
    auto served = client().Get("/static/app.js");
    ASSERT_TRUE(served);
    EXPECT_EQ(test_support::read_file(platform::path_from_utf8(answer + ".js")), served->body);
    // Only the file itself: no temporary part left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(out_dir), fs::directory_iterator()), 1);
}

// Exports the one uploaded manuscript by id and looks for its last paragraph in the chosen file;
// an id 99 past it must give not_found.
TEST_F(SaveDialogRoutes, ExportSavesTheNewestVersionAndSaysWhenThereIsNone) {
    auto up = client().Post("/manuscripts",
                            httplib::MultipartFormDataItems{
                                {"file", "Ráno bylo tiché.\n\nDen šel dál.", "Kniha.txt", ""}});
    ASSERT_TRUE(up);
    auto manuscripts = manuscript_service::list_manuscripts();
    ASSERT_EQ(manuscripts.size(), 1u);
    answer = target("Kopie.txt");
    Json res = post("/okno/export", {{"id", manuscripts[0].id}, {"name", "Kniha.txt"}});
    ASSERT_EQ(res["ok"], true) << res.dump();
    EXPECT_NE(test_support::read_file(platform::path_from_utf8(answer)).find("Den šel dál."),
              std::string::npos);
    EXPECT_EQ(post("/okno/export", {{"id", manuscripts[0].id + 99}, {"name", "x.txt"}})["error"],
              "not_found");
}

// dialog_shown tells whether the dialog was asked before refusing: a foreign Origin and an outside
// URL are refused first, a missing file only after the writer has chosen.
TEST_F(SaveDialogRoutes, NothingIsWrittenWhenRefusedOrCancelled) {
    answer = target("nic.js");
    struct Case {
        const char* what;
        Json body;
        httplib::Headers headers;
        bool dialog_shown;
    };
    const Case cases[] = {
        {"a foreign page",
         {{"path", "/static/app.js"}, {"name", "a.js"}},
         {{"Origin", "http://example.com"}},
         false},
        {"a path outside the server",
         {{"path", "http://example.com/x.js"}, {"name", "a.js"}},
         {},
         false},
        {"a missing file", {{"path", "/static/neni.js"}, {"name", "a.js"}}, {}, true},
    };
    for (const auto& c : cases) {
        // Cleared per case so dialog_shown is judged on that request alone.
        asked.clear();
        Json res = post("/okno/ulozit", c.body, c.headers);
        EXPECT_TRUE(res.is_object() && res["ok"] == false) << c.what << ": " << res.dump();
        EXPECT_EQ(!asked.empty(), c.dialog_shown) << c.what;
    }
    answer.clear();  // the writer cancels
    EXPECT_EQ(post("/okno/ulozit", {{"path", "/static/app.js"}, {"name", "a.js"}})["error"],
              "cancelled");
    // Checked after all cases and the cancel, so a write by any of them fails here.
    EXPECT_TRUE(fs::is_empty(out_dir));
    // An array body instead of an object is refused with status 422 and a string detail.
    EXPECT_EQ(post("/okno/ulozit", Json::array())["detail"].is_string(), true);
    EXPECT_EQ(last_status, 422);
}

}  // namespace
