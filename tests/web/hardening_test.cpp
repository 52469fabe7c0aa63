// Answers that tell the truth about missing manuscripts, bad input and oversized requests, and
// a server that keeps answering while slow clients hold connections open.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>

#include "app/editing.hpp"
#include "core/limits.hpp"
#include "store/manuscript_service.hpp"
#include "store/paths.hpp"
#include "store/startup_cleanup.hpp"
#include "support/app_server.hpp"
#include "web/route_support.hpp"

using namespace skribon;
namespace fs = std::filesystem;
namespace ms = manuscript_service;

namespace {

// Adds two helpers to the running-server base: a form POST that can ask for JSON, and a bare
// loopback socket for requests the HTTP client would never send, such as a header block with no
// body or half a request.
class Hardening : public test_support::AppServer {
  protected:
    // Sends a form-encoded body; with json set it adds Accept: application/json, which these
    // routes use to choose a JSON error over a redirect, as the 404 and 303 pair in the first test
    // shows.
    httplib::Result post(const std::string& path, const std::string& body, bool json) {
        httplib::Headers headers;
        if (json) headers.emplace("Accept", "application/json");
        return client().Post(path.c_str(), headers, body, "application/x-www-form-urlencoded");
    }
    // A plain socket to the server (the HTTP library brings the system's socket headers).
    platform::Socket connect_raw() const {
        // The socket goes to the server's loopback port. A failed connect is only recorded by
        // EXPECT, so the descriptor is returned either way and the caller must close it with
        // shutdown_and_close.
        auto fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return static_cast<platform::Socket>(fd);
    }
};

}  // namespace

// Manuscript 99 never exists here. Scripts get a 404 with a JSON message, while a plain form is
// sent back to the library with a 303 to "/"; a new version for the missing manuscript is refused
// without leaving a row or a folder named 99.
TEST_F(Hardening, PostsAboutAMissingManuscriptAnswer404ToScriptsAndTheLibraryToForms) {
    for (const std::string path : {"/manuscripts/99/whitelist", "/manuscripts/99/dismiss"}) {
        // Each route gets the field it parses, key for dismiss and word for whitelist, so the
        // request passes its input checks and is refused only because the manuscript is missing.
        const std::string body = path.ends_with("dismiss") ? "key=abc" : "word=slovo";
        auto json = post(path, body, true);
        ASSERT_TRUE(json);
        EXPECT_EQ(json->status, 404) << path;
        EXPECT_EQ(json->get_header_value("Content-Type"), "application/json");
        EXPECT_NE(json->body.find("Rukopis neexistuje"), std::string::npos);
        // The same request without the JSON Accept header stands for a form submitted from the
        // page.
        auto form = post(path, body, false);
        EXPECT_EQ(form->status, 303) << path;
        EXPECT_EQ(form->get_header_value("Location"), "/");
    }
    httplib::MultipartFormDataItems items{{"file", "Text.", "Kniha.txt", "text/plain"}};
    // A new version of a manuscript deleted meanwhile is told so, not stored.
    auto version = client().Post("/manuscripts/99/versions", items);
    EXPECT_EQ(version->status, 404);
    EXPECT_NE(version->body.find("Rukopis už neexistuje"), std::string::npos);
    // Together these show the refused upload stored nothing: no manuscript row and no folder for
    // id 99.
    EXPECT_TRUE(ms::list_manuscripts().empty());
    EXPECT_FALSE(fs::exists(paths::manuscripts_dir() / "99"));
}

// No case sends an Accept header, so the JSON answer comes from the route itself. The form route
// for custom words instead redirects with an error code.
TEST_F(Hardening, JsonRoutesAnswerJsonErrorsAndLimitsAreCzech) {
    struct Case {
        std::string method, path, body;
        int status;
    };
    // One character over each limit is the smallest input that must be refused, which pins the
    // boundary exactly: a limit of 100 would mean a 101-character word here.
    const std::string long_word(limits::MAX_WHITELIST_WORD_CHARS + 1, 'a');
    const std::string long_key(limits::MAX_DISMISS_KEY_BYTES + 1, 'k');
    for (const auto& c : std::vector<Case>{
             {"GET", "/spellcheck/suggest?word=%FF%FE", "", 422},
             {"GET", "/spellcheck/suggest?word=" + long_word, "", 422},
             {"POST", "/manuscripts/1/whitelist", "word=" + long_word, 422},
             {"POST", "/manuscripts/1/dismiss", "key=" + long_key, 422},
         }) {
        // No Accept header at all: the answer is JSON because the route answers JSON.
        auto res = c.method == "GET"
                       ? client().Get(c.path.c_str())
                       : client().Post(c.path.c_str(), c.body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << c.path;
        // The body must parse as JSON and carry a detail field with the reason.
        EXPECT_TRUE(Json::parse(res->body).contains("detail")) << res->body;
    }
    // A 400-character phrase is answered with a redirect to settings carrying error=dlouhe rather
    // than a JSON error, since this route serves a form.
    auto phrase = client().Post("/settings/custom-words",
                                "category=berlickove_slovo&phrase=" + std::string(400, 'x'),
                                "application/x-www-form-urlencoded");
    EXPECT_EQ(phrase->get_header_value("Location"), "/settings?error=dlouhe");
}

// Only the header block is sent, announcing one byte more than MAX_REQUEST_BYTES; no body follows.
// Host and Origin are values the server accepts, so the size is the only reason left to refuse,
// and the 413 must come from the stated length alone, since no body bytes ever arrive.
TEST_F(Hardening, AnOversizedBodyIsRefusedFromItsStatedLength) {
    auto fd = connect_raw();
    std::string head = "POST /manuscripts HTTP/1.1\r\nHost: " + own("127.0.0.1") +
                       "\r\nOrigin: " + origin() +
                       "\r\nContent-Type: multipart/form-data; boundary=x\r\nContent-Length: " +
                       std::to_string(limits::MAX_REQUEST_BYTES + 1) + "\r\n\r\n";
    ASSERT_EQ(platform::send_some(fd, head.data(), head.size()), static_cast<long>(head.size()));
    char buf[4096];
    // One read is enough because only the status line at the very start of the answer is checked.
    long n = platform::recv_some(fd, buf, sizeof buf);
    // The socket is closed before the assertions so a failing ASSERT cannot leave it open.
    platform::shutdown_and_close(fd);
    ASSERT_GT(n, 0);
    std::string answer(buf, static_cast<size_t>(n));
    // rfind with position 0 is a starts-with check on the status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
}

// Each slow connection sends a request line and a Host header but never the blank line that ends
// the headers, so the server is left waiting on it. A normal request for the library must still
// get a 200 in under three seconds.
TEST_F(Hardening, TheLibraryAnswersWhileSlowClientsHoldConnections) {
    // Connections that send half a request and then nothing, more than a pool of a browser's
    // connection count would hold.
    std::vector<platform::Socket> slow;
    for (int i = 0; i < 30; ++i) {
        auto fd = connect_raw();
        std::string part = "GET / HTTP/1.1\r\nHost: " + own("127.0.0.1") + "\r\n";
        platform::send_some(fd, part.data(), part.size());
        slow.push_back(fd);
    }
    // Only the one GET is timed, not the opening of the held connections.
    auto start = std::chrono::steady_clock::now();
    auto res = client().Get("/");
    auto took = std::chrono::steady_clock::now() - start;
    // The held sockets are closed before the assertions so a failure leaves none open.
    for (auto fd : slow) platform::shutdown_and_close(fd);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(took, std::chrono::seconds(3));
}

// The uploaded manuscript has one version row, so v2_Nedokoncena.txt beside it lies above its
// newest row and is removed. Folder 7 has no manuscript row: its two .novy files go, as do the
// staged upload and the export, while v3_Sirotek.txt stays and is the one orphan reported.
TEST_F(Hardening, StartUpRemovesLeftoversAndReportsOrphans) {
    // A version file above its manuscript's newest row: a new version whose transaction never
    // committed. Below it, or without a manuscript row, a file is only reported.
    httplib::MultipartFormDataItems upload{{"file", "Text.", "Kniha.txt", "text/plain"}};
    // The upload goes through the server so the row and the first version file exist as the
    // application writes them.
    ASSERT_EQ(client().Post("/manuscripts", upload)->status, 303);
    fs::path own = paths::manuscripts_dir() / std::to_string(ms::list_manuscripts().front().id);
    test_support::write_file(own / "v2_Nedokoncena.txt", "uncommitted");
    fs::path dir = paths::manuscripts_dir() / "7";
    test_support::write_file(dir / ".v1_Kniha.docx.novy", "half");
    test_support::write_file(dir / ".v1_Kniha.docx.novy.Ab12Cd", "half");
    test_support::write_file(dir / "v3_Sirotek.txt", "no row");
    test_support::write_file(paths::upload_staging_dir() / "Kniha.txt", "staged");
    test_support::write_file(paths::exports_dir() / "manuscript_7_v1_typografie.txt", "t");
    auto report = startup_cleanup::clean_data_dir();
    // Five removed: the uncommitted v2 file, both .novy files, the staged upload and the export.
    EXPECT_EQ(report.removed, 5);
    EXPECT_FALSE(fs::exists(own / "v2_Nedokoncena.txt"));
    ASSERT_EQ(report.orphans.size(), 1u);
    EXPECT_EQ(report.orphans[0].filename(), "v3_Sirotek.txt");
    // An orphan is only reported; its file stays where it is.
    EXPECT_TRUE(fs::exists(dir / "v3_Sirotek.txt"));
    EXPECT_FALSE(fs::exists(dir / ".v1_Kniha.docx.novy"));
    EXPECT_TRUE(fs::is_empty(paths::upload_staging_dir()));
}

// MAX_TEXT_CHARS plus one character is refused with 413 both as an upload and as an edit, and
// neither the library, the staging folder nor the stored text changes.
TEST_F(Hardening, TooMuchTextIsRefusedAsTooLargeAndNothingIsStoredOrLost) {
    const std::string too_long(limits::MAX_TEXT_CHARS + 1, 'a');
    httplib::MultipartFormDataItems items{{"file", too_long, "Dlouhy.txt", "text/plain"}};
    auto upload = client().Post("/manuscripts", items);
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->status, 413);
    // The expected message writes the limit out with no-break spaces between thousands; the figure
    // is literal here, not derived from limits::MAX_TEXT_CHARS.
    EXPECT_NE(upload->body.find("je delší než 16\u00a0000\u00a0000 znaků"), std::string::npos);
    EXPECT_NE(upload->body.find("Nic se neuložilo"), std::string::npos);
    EXPECT_TRUE(ms::list_manuscripts().empty());
    EXPECT_TRUE(fs::is_empty(paths::upload_staging_dir()));

    // An edit that long is refused the same way, and the stored text stays as it was.
    httplib::MultipartFormDataItems small{{"file", "Krátký text.", "Kniha.txt", "text/plain"}};
    // The edit below addresses manuscript 1, relying on this being the first manuscript stored,
    // since the refused upload left nothing.
    ASSERT_EQ(client().Post("/manuscripts", small)->status, 303);
    // Sent as the page sends it: a multipart form.
    httplib::MultipartFormDataItems form{
        {"html", "<p>" + too_long + "</p>", "", ""},
        {"revision", editing::revision_token(ms::get_manuscript(1)->versions.front()), "", ""}};
    httplib::Headers json{{"Accept", "application/json"}};
    auto edit = client().Post("/manuscripts/1/edit", json, form);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->status, 413) << edit->body.substr(0, 300);
    auto answer = Json::parse(edit->body);
    EXPECT_EQ(answer["ok"], false);
    EXPECT_NE(answer["error"].get<std::string>().find("text zůstal v editoru"), std::string::npos);
    // The stored text is still the short upload, so the refused edit wrote nothing.
    EXPECT_EQ(ms::get_manuscript_with_newest_text(1)->versions.front().plain_text, U"Krátký text.");
}

// The test thread holds the lock that running uploads and saves take, so a delete sent meanwhile
// must block until it is released. Posts that then reach the deleted manuscript get 404 with a
// message, and five rounds of a version upload racing a delete end without a 500 and with an empty
// library.
TEST_F(Hardening, DeletesWaitForARunningPostAndWhicheverComesSecondIsToldTheTruth) {
    httplib::MultipartFormDataItems first{{"file", "První verze.", "Kniha.txt", "text/plain"}};
    ASSERT_EQ(client().Post("/manuscripts", first)->status, 303);
    int64_t id = ms::list_manuscripts().front().id;
    std::string page = "/manuscripts/" + std::to_string(id);
    // Taken before the delete, the token lets the edit and restore requests below pass the
    // staleness check, so they are refused for the missing manuscript.
    std::string token = editing::revision_token(ms::get_manuscript(id)->versions.front());

    // An upload or save is running (it holds the lock): the delete waits for it to end.
    std::unique_lock<std::timed_mutex> running(routes::form_post_lock());
    auto deleting = std::async(std::launch::async, [&] {
        return client().Post((page + "/delete").c_str(), "", "application/x-www-form-urlencoded");
    });
    // After 300 ms the delete has not returned, so it is waiting on the lock.
    EXPECT_EQ(deleting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_TRUE(ms::manuscript_exists(id));
    running.unlock();
    EXPECT_EQ(deleting.get()->status, 303);
    EXPECT_FALSE(ms::manuscript_exists(id));

    // Coming second: a new version, a save and a restore are told that the manuscript is gone,
    // to the page's scripts and to a form, and store nothing.
    httplib::MultipartFormDataItems version{{"file", "Druhá verze.", "Kniha.txt", "text/plain"}};
    httplib::MultipartFormDataItems edit{{"html", "<p>Úprava.</p>", "", ""},
                                         {"revision", token, "", ""}};
    // Here a form caller also gets 404, unlike the whitelist and dismiss forms in the first test,
    // which are sent back to the library.
    for (bool json : {true, false}) {
        httplib::Headers h;
        if (json) h.emplace("Accept", "application/json");
        for (const auto& [path, items] :
             std::vector<std::pair<std::string, httplib::MultipartFormDataItems>>{
                 {page + "/versions", version},
                 {page + "/edit", edit},
                 {page + "/history/1/restore", {{"revision", token, "", ""}}}}) {
            auto res = client().Post(path.c_str(), h, items);
            ASSERT_TRUE(res) << path;
            EXPECT_EQ(res->status, 404) << path;
            EXPECT_NE(res->body.find("Rukopis už neexistuje"), std::string::npos)
                << path << ": " << res->body.substr(0, 300);
        }
    }
    // None of the refused posts recreated a folder for the deleted manuscript.
    EXPECT_FALSE(fs::exists(paths::manuscripts_dir() / std::to_string(id)));
    EXPECT_TRUE(fs::is_empty(paths::upload_staging_dir()));

    // Sent at the same moment: never a 500, and the library ends without the manuscript.
    for (int round = 0; round < 5; ++round) {
        // Each round starts from an empty library, so front() is the manuscript just uploaded.
        ASSERT_EQ(client().Post("/manuscripts", first)->status, 303);
        std::string other = "/manuscripts/" + std::to_string(ms::list_manuscripts().front().id);
        // The two requests run at once in no fixed order: the version either lands before the
        // delete (303) or finds the manuscript gone (404).
        auto adding = std::async(std::launch::async, [&] {
            return client().Post((other + "/versions").c_str(), version);
        });
        auto removing = std::async(std::launch::async, [&] {
            return client().Post((other + "/delete").c_str(), "",
                                 "application/x-www-form-urlencoded");
        });
        auto added = adding.get();
        ASSERT_TRUE(added);
        EXPECT_TRUE(added->status == 303 || added->status == 404) << added->status;
        EXPECT_EQ(removing.get()->status, 303);
        // Whichever order they ran in, the delete leaves the library empty.
        EXPECT_TRUE(ms::list_manuscripts().empty());
    }
    EXPECT_TRUE(fs::is_empty(paths::manuscripts_dir()));
}
