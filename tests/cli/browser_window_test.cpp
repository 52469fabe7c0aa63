// The window on Windows: which browser shows the pages and how it is started, and a program
// that lives exactly as long as that browser's window (a stand-in browser plays it here).
#include "cli/browser_window.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "core/platform.hpp"
#include "core/process.hpp"
#include "support/app_server.hpp"
#include "support/temp_project.hpp"

using namespace skribon;
namespace bw = skribon::cli::browser_window;
namespace fs = std::filesystem;

namespace {
using Words = std::vector<std::string>;

// Wraps a fixed map as the environment lookup that browser_command takes. A missing name reads as
// the empty string, so unset and empty look the same to the code under test.
bw::Environment environment(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) {
        auto it = vars.find(name);
        return it == vars.end() ? std::string() : it->second;
    };
}

// Only the listed paths count as existing, so each case decides which executables are found
// without touching the disk.
bw::FileExists files(std::set<fs::path> present) {
    return [present = std::move(present)](const fs::path& p) { return present.count(p) > 0; };
}
}  // namespace

// Words split on blanks. Double quotes keep blanks inside one word and are dropped themselves, and
// an empty quoted pair still yields an empty word. An empty or blank setting gives no words.
TEST(BrowserCommand, SplitsTheSettingIntoWordsKeepingQuotedBlanks) {
    struct Case {
        const char* setting;
        Words words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"firefox", {"firefox"}},
        {"  chromium   --app={url}  ", {"chromium", "--app={url}"}},
        {R"("C:\Program Files\Prohlížeč\b.exe" --new-window)",
         {R"(C:\Program Files\Prohlížeč\b.exe)", "--new-window"}},
        {R"(b "--title=Beta Skribon" "")", {"b", "--title=Beta Skribon", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(bw::split_command(c.setting), c.words) << c.setting;
}

// Order of choice: a non-blank SKRIBON_BROWSER wins. Otherwise msedge.exe under ProgramFiles(x86)
// is used, then the one under LOCALAPPDATA. Otherwise the result is nullopt, which leaves the page
// to the default browser.
TEST(BrowserCommand, NamedBrowserThenEdgeAsAnAppWindowThenNothing) {
    const std::string url = "http://127.0.0.1:8767/";
    const fs::path profile = "/data/edge-profile";
    const fs::path x86 = fs::path("/pf86") / "Microsoft" / "Edge" / "Application" / "msedge.exe";
    const fs::path own = fs::path("/local") / "Microsoft" / "Edge" / "Application" / "msedge.exe";
    // Only these variables locate the executable. With none set, as in the "no Program Files
    // named" case, the x86 path is never formed and nothing is chosen even though that file
    // exists.
    const std::map<std::string, std::string> windows{
        {"ProgramFiles(x86)", "/pf86"}, {"ProgramFiles", "/pf"}, {"LOCALAPPDATA", "/local"}};
    // The full command expected for a found msedge.exe: app mode on the URL, the given profile as
    // user data directory, and the two first-run flags.
    auto edge = [&](const fs::path& exe) {
        return Words{exe.string(), "--app=" + url, "--user-data-dir=/data/edge-profile",
                     "--no-first-run", "--no-default-browser-check"};
    };
    auto with = [&](std::string setting) {
        auto vars = windows;
        vars["SKRIBON_BROWSER"] = std::move(setting);
        return vars;
    };
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::set<fs::path> present;
        std::optional<Words> command;
    } cases[] = {
        {"Edge for all users", windows, {x86, own}, edge(x86)},
        {"Edge for this user only", windows, {own}, edge(own)},
        {"no Edge: the default browser", windows, {}, std::nullopt},
        {"no Program Files named", {}, {x86}, std::nullopt},
        {"named browser wins over Edge", with("firefox"), {x86}, Words{"firefox", url}},
        {"placeholders",
         with("b --app={url} --profile={profile} x"),
         {},
         Words{"b", "--app=" + url, "--profile=/data/edge-profile", "x"}},
        {"blank setting counts as unset", with("  "), {x86}, edge(x86)},
    };
    // A named browser without placeholders gets the URL appended as its last word. When {url} or
    // {profile} appear, they are replaced in place and nothing is appended.
    for (const auto& c : cases)
        EXPECT_EQ(bw::browser_command(url, profile, environment(c.env), files(c.present)),
                  c.command)
            << c.name;
}

// The whole program with a stand-in browser: started on the server's first page once it
// answers, with its profile in the data folder, and the program ends when its window closes.
TEST(BrowserWindow, TheProgramEndsWhenTheBrowserWindowCloses) {
    fs::path root = test_support::make_temp_dir("skribon-browser");
    fs::path log = root / "browser.log", close = root / "browser.log.close";
    // A free port lets the test compute the exact URL the browser must receive.
    int port = test_support::free_port();
    platform::SpawnOptions options;
    options.discard_output = true;
    // The executable path is quoted so a path with blanks stays one word. Both placeholders are
    // used so the log shows the substituted URL and profile.
    options.env = {{"SKRIBON_BROWSER", "\"" + std::string(SKRIBON_FAKE_BROWSER) +
                                           "\" --app={url} --user-data-dir={profile}"},
                   {"SKRIBON_FAKE_BROWSER_LOG", platform::path_to_utf8(log)}};
    std::string error;
    auto program =
        platform::Process::spawn({SKRIBON_BINARY, "--project-dir", platform::path_to_utf8(root),
                                  "--port", std::to_string(port)},
                                 options, error);
    ASSERT_TRUE(program.started()) << error;

    // Polls 1500 times at 20 ms, 30 s in all, for the log the browser writes once started.
    for (int i = 0; i < 1500 && !fs::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(log)) << "the browser was not started";
    // The profile path is absolute under the project's data folder, and "status 200" records the
    // answer from the server's first page.
    std::string expected =
        "--app=http://127.0.0.1:" + std::to_string(port) + "/\n" +
        "--user-data-dir=" + platform::path_to_utf8(fs::absolute(root) / "data" / "edge-profile") +
        "\nstatus 200\n";
    EXPECT_EQ(test_support::read_file(log), expected);

    // The program runs while the window is open, and ends (cleanly) once it closes.
    EXPECT_FALSE(program.wait(300)) << "the program ended with the browser still open";
    // Creating the .close file next to the log closes the browser window, which must in turn end
    // the program.
    test_support::write_file(close, "");
    auto status = program.wait(20000);
    // Kills the program if it is still running, so a failing run leaves no process behind. A
    // status of 0 requires a clean exit.
    if (!status) program.kill();
    EXPECT_EQ(status, 0);
    fs::remove_all(root);
}
