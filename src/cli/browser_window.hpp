#pragma once
// The window on systems where the program has none of its own (Windows): the pages open in
// Microsoft Edge as an application window with a private profile, whose process lives exactly
// as long as that window, so its end is the writer closing the program. Without Edge the
// default browser gets the address; its window cannot be followed. SKRIBON_BROWSER names
// another browser command (a test's stand-in, or the writer's choice).
//
// Nothing here knows the server: the start-up runs it and ends it around show().
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skribon::cli::browser_window {

// An environment variable's value (empty when unset), and whether a file exists: passed in, so
// the choice of browser can be tested on any system.
using Environment = std::function<std::string(const char*)>;
using FileExists = std::function<bool(const std::filesystem::path&)>;

// Splits a command setting into words: blanks separate them, double quotes keep a word with
// blanks together ("C:\Program Files\…\browser.exe" --flag).
std::vector<std::string> split_command(std::string_view command);

// Where Edge is installed: for every user (both Program Files folders), then for this user.
std::vector<std::filesystem::path> edge_locations(const Environment& env);

// The browser's command line for `url` with its profile folder `profile`. SKRIBON_BROWSER's
// words when it is set, "{url}" and "{profile}" in them replaced (the address added as the last
// word when none names it); else the first Edge found as an application window; nothing when
// neither is there.
std::optional<std::vector<std::string>> browser_command(const std::string& url,
                                                        const std::filesystem::path& profile,
                                                        const Environment& env,
                                                        const FileExists& exists);

enum class Shown {
    kClosed,          // the browser ran and its window has been closed
    kDefaultBrowser,  // handed to the system's default browser, whose window is not ours
    kNoBrowser,       // nothing could show the page
};

// Shows `url` and, when the browser's window can be followed, waits until it is closed.
// A named or found browser that cannot be started falls back to the default browser. `say`
// gets the messages for the writer.
Shown show(const std::string& url, const std::filesystem::path& profile, const Environment& env,
           const FileExists& exists, const std::function<void(const std::string&)>& say);

// Shows another of the program's pages (a file handed over by a second start) in a new window
// of the same browser, which joins the first one's process; nothing is waited for.
void present(const std::string& url, const std::filesystem::path& profile, const Environment& env,
             const FileExists& exists);

}  // namespace skribon::cli::browser_window
