// Files opened with the program: from the command line or the file manager, and handed over by
// a second start to the copy already running.
#include <gtest/gtest.h>

#include <fstream>

#include "store/manuscript_service.hpp"
#include "support/app_server.hpp"

using namespace skribon;
namespace fs = std::filesystem;
namespace ms = manuscript_service;

namespace {

const char* TEXT = "Babička seděla u okna a dívala se do zahrady.\n";

class OpenFile : public test_support::AppServer {
  protected:
    httplib::Headers origin() const { return {{"Origin", "http://" + own("127.0.0.1")}}; }
    httplib::Result post_file(const std::string& filename, const std::string& content) {
        return client().Post("/open", origin(),
                             httplib::MultipartFormDataItems{{"file", content, filename, ""}});
    }
    // `skribon ARGS...` without a display, as the file manager would start it; its exit status.
    int run_program(std::vector<std::string> args) {
        return test_support::spawn_skribon(std::move(args)).wait().value_or(-1);
    }
};

TEST_F(OpenFile, ANewNameBecomesAManuscriptAndAKnownOneAsksFirst) {
    auto first = post_file("Babička.txt", TEXT);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200) << first->body;
    Json body = Json::parse(first->body);
    EXPECT_EQ(body["program"], "Beta Skribon");
    auto list = ms::list_manuscripts();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Babička");
    EXPECT_EQ(body["page"],
              "/manuscripts/" + std::to_string(list[0].id) + "?skribon_event=uploaded");

    // The same name again: nothing is stored until the writer answers.
    auto second = post_file("Babička.txt", std::string(TEXT) + "Druhá verze.\n");
    ASSERT_TRUE(second);
    std::string question = Json::parse(second->body)["page"];
    ASSERT_EQ(question.rfind("/open/", 0), 0u) << question;
    EXPECT_EQ(ms::list_manuscripts().size(), 1u);
    auto page = client().Get(question);
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("„Babička“"), std::string::npos);

    auto answered =
        client().Post(question, origin(), "answer=verze", "application/x-www-form-urlencoded");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, 303);
    EXPECT_EQ(answered->get_header_value("Location"), "/manuscripts/" + std::to_string(list[0].id));
    EXPECT_EQ(ms::get_manuscript_outline(list[0].id)->versions.size(), 2u);

    // An answered question is gone; a second answer stores nothing.
    auto again =
        client().Post(question, origin(), "answer=novy", "application/x-www-form-urlencoded");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get_header_value("Location"), "/");
    EXPECT_EQ(ms::list_manuscripts().size(), 1u);

    // Answered as a new manuscript, the file keeps its name beside the first.
    auto third = post_file("Babička.txt", TEXT);
    std::string q3 = Json::parse(third->body)["page"];
    client().Post(q3, origin(), "answer=novy", "application/x-www-form-urlencoded");
    EXPECT_EQ(ms::list_manuscripts().size(), 2u);
}

TEST_F(OpenFile, ARefusedFileIsReportedAsThisProgramsAnswer) {
    auto res = post_file("obrazek.png", "\x89PNG");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 422);
    Json body = Json::parse(res->body);
    EXPECT_EQ(body["program"], "Beta Skribon");
    EXPECT_FALSE(body.value("detail", "").empty());
    EXPECT_TRUE(ms::list_manuscripts().empty());
}

// A second start hands its file to the copy on the port and ends; a file it cannot read, or a
// port held by another program, is not reported as success.
TEST_F(OpenFile, ASecondStartHandsItsFileOver) {
    fs::path other = test_support::make_temp_dir("skribon-second");
    fs::path file = other / platform::path_from_utf8("Povídka.txt");
    std::ofstream(file) << TEXT;
    std::string port_arg = std::to_string(port);
    EXPECT_EQ(run_program({platform::path_to_utf8(file), "--port", port_arg, "--project-dir",
                           other.string()}),
              0);
    auto list = ms::list_manuscripts();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Povídka");
    EXPECT_FALSE(fs::exists(other / "data" / "manuscripts" / "1"));

    EXPECT_EQ(run_program({platform::path_to_utf8(other / platform::path_from_utf8("chybí.txt")),
                           "--port", port_arg}),
              2)
        << "a missing file is not a command";
    fs::path png = other / "obrazek.png";
    std::ofstream(png) << "\x89PNG";
    EXPECT_EQ(run_program({png.string(), "--port", port_arg, "--project-dir", other.string()}), 1);
    fs::remove_all(other);
}

}  // namespace

namespace {

class DataFolderLine : public test_support::AppServer {};

// The settings page names the folder the writer's data is in and offers to open it.
TEST_F(DataFolderLine, TheSettingsPageSaysWhereTheDataIs) {
    auto page = client().Get("/settings");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find((root / "data").string()), std::string::npos);
    EXPECT_NE(page->body.find("action=\"/settings/data-folder/open\""), std::string::npos);
}

}  // namespace
