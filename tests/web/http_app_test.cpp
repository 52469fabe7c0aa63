#include "web/http_app.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "core/error.hpp"
#include "core/json.hpp"
#include "support/app_server.hpp"

using namespace skribon;
namespace fs = std::filesystem;

class HttpApp : public test_support::AppServer {
  protected:
    void add_test_routes(httplib::Server& srv) override {
        srv.Post("/zkouska", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("přijato", "text/plain");
        });
        srv.Get("/chyba", [](const httplib::Request&, httplib::Response&) {
            throw SkribonError("Něco se pokazilo.");
        });
    }
    int status(const std::string& method, const std::string& path, httplib::Headers headers) {
        httplib::Client cli(http_app::HOST, port);
        auto res = method == "GET"
                       ? cli.Get(path, headers)
                       : cli.Post(path, headers, "a=1", "application/x-www-form-urlencoded");
        return res ? res->status : -1;
    }
};

TEST_F(HttpApp, ServesStaticFilesAndTheHomePage) {
    httplib::Client cli(http_app::HOST, port);
    auto css = cli.Get("/static/style.css");
    ASSERT_TRUE(css);
    EXPECT_EQ(css->status, 200);
    EXPECT_EQ(css->body, test_support::read_file(paths::static_dir() / "style.css"));
    // Generated assets live in the build tree, not in app/static, and are served all the same.
    auto synonyms = cli.Get("/static/synonyms_cs.js");
    ASSERT_TRUE(synonyms);
    EXPECT_EQ(synonyms->status, 200);
    EXPECT_EQ(synonyms->body,
              test_support::read_file(paths::generated_static_dir() / "synonyms_cs.js"));
    auto home = cli.Get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);
    EXPECT_NE(home->body.find("Beta Skribon"), std::string::npos);
}

// The manuscript page's script is a set of modules in a folder of its own; a browser runs a
// module only when it comes with a JavaScript type.
TEST_F(HttpApp, ServesScriptModulesFromSubfoldersAsJavaScript) {
    httplib::Client cli(http_app::HOST, port);
    int modules = 0;
    for (const auto& entry : fs::directory_iterator(paths::static_dir() / "manuscript")) {
        if (entry.path().extension() != ".js") continue;
        ++modules;
        const auto name = entry.path().filename().string();
        auto res = cli.Get("/static/manuscript/" + name + "?v=1");
        ASSERT_TRUE(res) << name;
        EXPECT_EQ(res->status, 200) << name;
        EXPECT_NE(res->get_header_value("Content-Type").find("javascript"), std::string::npos)
            << name << ": " << res->get_header_value("Content-Type");
        EXPECT_EQ(res->body, test_support::read_file(entry.path())) << name;
    }
    EXPECT_GT(modules, 1);
    auto missing = cli.Get("/static/manuscript/nic.js");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(HttpApp, RefusesForeignHostNames) {
    struct Case {
        std::string host;
        int want;
    };
    for (const auto& c : std::vector<Case>{
             {own("127.0.0.1"), 200},
             {own("localhost"), 200},
             {own("LocalHost"), 200},
             {own("evil.example"), 403},
             {own("127.0.0.1.evil.example"), 403},
             {"127.0.0.1", 403},
             {"127.0.0.1:1", 403},
             {own("127.0.0.1") + "0", 403},
             {"", 403},
         }) {
        EXPECT_EQ(status("GET", "/static/style.css", {{"Host", c.host}}), c.want) << c.host;
        EXPECT_EQ(status("GET", "/", {{"Host", c.host}}), c.want) << c.host;
    }
}

TEST_F(HttpApp, PostsMustProveTheyCameFromTheApplicationsPages) {
    const std::string ours = "http://" + own("127.0.0.1");
    struct Case {
        httplib::Headers headers;
        int want;
    };
    for (const auto& c : std::vector<Case>{
             {{{"Origin", ours}}, 200},
             {{{"Origin", "http://" + own("localhost")}}, 200},
             {{{"Origin", ours}, {"Sec-Fetch-Site", "same-origin"}}, 200},
             {{{"Origin", "http://evil.example"}}, 403},
             {{{"Origin", "http://" + own("evil.example")}}, 403},
             {{{"Origin", "https://" + own("127.0.0.1")}}, 403},
             {{{"Origin", "http://127.0.0.1:1"}}, 403},
             {{{"Origin", "null"}}, 403},
             // Engines that send no Origin: the page the form was on.
             {{{"Referer", ours + "/manuscripts/1?x=1"}}, 200},
             {{{"Referer", ours}}, 200},
             {{{"Referer", "http://evil.example/" + own("127.0.0.1")}}, 403},
             {{{"Referer", ours + "@evil.example/"}}, 403},
             {{{"Referer", ours + "0/"}}, 403},
             // The Origin decides when both are sent; a browser's own word on the site wins.
             {{{"Origin", "http://evil.example"}, {"Referer", ours + "/"}}, 403},
             {{{"Origin", ours}, {"Sec-Fetch-Site", "cross-site"}}, 403},
             {{{"Referer", ours + "/"}, {"Sec-Fetch-Site", "same-site"}}, 403},
             // Neither: it could have come from any page.
             {{}, 403},
         }) {
        std::string shown;
        for (const auto& [k, v] : c.headers) shown += k + ": " + v + "; ";
        EXPECT_EQ(status("POST", "/zkouska", c.headers), c.want) << shown;
    }
    // Reading is not state-changing: a foreign origin may still fetch a page.
    EXPECT_EQ(status("GET", "/", {{"Origin", "http://evil.example"}}), 200);

    // The refusal says why in Czech; the page's scripts get it as their error.
    httplib::Client cli(http_app::HOST, port);
    auto bare = cli.Post("/zkouska", {{"Accept", "application/json"}}, "a=1",
                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 403);
    EXPECT_NE(Json::parse(bare->body)["error"].get<std::string>().find("chybí hlavička Origin"),
              std::string::npos);
}

TEST_F(HttpApp, ErrorsEndTheRequestWith500) {
    httplib::Client cli(http_app::HOST, port);
    auto res = cli.Get("/chyba");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_NE(res->body.find("Něco se pokazilo."), std::string::npos);
}

// A second copy of the program must not share the port with the first.
TEST_F(HttpApp, StartServerReportsATakenPort) { EXPECT_FALSE(http_app::start_server(port)); }

// The executable itself: `serve` on a fresh project directory lays out data/ and answers.
TEST(ServeCommand, StartsOnAFreshProjectDirectoryAndRefusesABadPort) {
    fs::path root = test_support::make_temp_dir("skribon-serve");
    int port = test_support::free_port();
    // The plain start-up opens a window where a display exists; here it must serve.
    auto run = test_support::spawn_skribon;
    EXPECT_EQ(run({"serve", "--project-dir", root.string(), "--port", "osm"}).wait(), 2);

    // `serve`, and the plain start-up, which serves until the desktop window exists.
    for (std::string command : {"serve", ""}) {
        std::vector<std::string> args{"--project-dir", root.string(), "--port",
                                      std::to_string(port)};
        if (!command.empty()) args.insert(args.begin(), command);
        auto server = run(args);
        httplib::Client cli(http_app::HOST, port);
        cli.set_read_timeout(5);
        int answer = -1;
        for (int i = 0; i < 200 && answer < 0; ++i) {
            if (auto res = cli.Get("/static/style.css"))
                answer = res->status;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        server.request_stop();
        server.wait();
        EXPECT_EQ(answer, 200) << "command: " << (command.empty() ? "(none)" : command);
    }
    EXPECT_TRUE(fs::exists(root / "data" / "app.db"));
    for (const char* d : {"upload_staging", "manuscripts", "exports"})
        EXPECT_TRUE(fs::is_directory(root / "data" / d)) << d;
    fs::remove_all(root);
}
