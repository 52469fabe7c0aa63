/*
 * Decides which program shows the writer's pages and starts it. browser_command() turns the
 * SKRIBON_BROWSER setting or an installed Edge into a command line, using split_command() and
 * edge_locations(); show() runs that command and waits for it to exit, falling back to the
 * system's default browser, while present() starts it without waiting. Environment lookups and
 * file checks arrive as functions, so the choice of command depends only on what the caller passes
 * in.
 */
#include "cli/browser_window.hpp"

#include "core/platform.hpp"
#include "core/process.hpp"

namespace skribon::cli::browser_window {

namespace fs = std::filesystem;

// Quotes toggle and are dropped, blanks outside quotes end a word: "\"C:\Program Files\b.exe\"
// --x" gives two words, an empty pair of quotes gives one empty word, and an unclosed quote keeps
// the rest as one word.
std::vector<std::string> split_command(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, in_word = false;
    for (char c : command) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (in_word) words.push_back(std::move(word));
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(std::move(word));
    return words;
}

std::vector<fs::path> edge_locations(const Environment& env) {
    const fs::path tail = fs::path("Microsoft") / "Edge" / "Application" / "msedge.exe";
    std::vector<fs::path> out;
    // Unset or empty variables are skipped; this order (x86 Program Files, Program Files, then the
    // user's folder) is the order browser_command tries them.
    for (const char* base : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) {
        std::string dir = env(base);
        if (!dir.empty()) out.push_back(platform::path_from_utf8(dir) / tail);
    }
    return out;
}

namespace {
void replace_all(std::string& s, std::string_view what, const std::string& with) {
    // Each search resumes after the inserted text, so a replacement that itself contains the
    // pattern is not replaced again and the loop ends.
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}
}  // namespace

std::optional<std::vector<std::string>> browser_command(const std::string& url,
                                                        const fs::path& profile,
                                                        const Environment& env,
                                                        const FileExists& exists) {
    std::string profile_utf8 = platform::path_to_utf8(profile);
    auto words = split_command(env("SKRIBON_BROWSER"));
    // A SKRIBON_BROWSER of only blanks splits into no words and falls through to the Edge search.
    if (!words.empty()) {
        bool names_url = false;
        for (auto& w : words) {
            names_url = names_url || w.find("{url}") != std::string::npos;
            replace_all(w, "{url}", url);
            replace_all(w, "{profile}", profile_utf8);
        }
        if (!names_url) words.push_back(url);
        return words;
    }
    for (const auto& edge : edge_locations(env))
        if (exists(edge))
            // Its own profile makes the window its own process (a shared one would hand the
            // page to an Edge already running and end at once); no first-run pages in it.
            return std::vector<std::string>{platform::path_to_utf8(edge), "--app=" + url,
                                            "--user-data-dir=" + profile_utf8, "--no-first-run",
                                            "--no-default-browser-check"};
    return std::nullopt;
}

Shown show(const std::string& url, const fs::path& profile, const Environment& env,
           const FileExists& exists, const std::function<void(const std::string&)>& say) {
    if (auto command = browser_command(url, profile, env, exists)) {
        std::string error;
        auto browser = platform::Process::spawn(*command, {}, error);
        // kClosed is returned only once the spawned process has ended; with Edge's private profile
        // that is when its window is closed.
        if (browser.started()) {
            browser.wait();
            return Shown::kClosed;
        }
        // The system's reason is in English; the writer needs to know which program failed.
        say("Prohlížeč „" + command->front() +
            "“ se nepodařilo spustit, stránky se otevřou ve výchozím prohlížeči.");
    }
    // Reached without a message when there is no command, or after a failed start has been
    // reported.
    if (!platform::open_in_default_browser(url)) {
        say("Prohlížeč se nepodařilo otevřít. Otevřete v něm sami adresu " + url +
            ". Program ukončíte klávesami Ctrl+C nebo zavřením tohoto okna.");
        return Shown::kNoBrowser;
    }
    say("Beta Skribon se otevřel ve výchozím prohlížeči na adrese " + url +
        ". Zavřením prohlížeče se program neukončí: ukončíte ho klávesami Ctrl+C nebo zavřením "
        "tohoto okna.");
    return Shown::kDefaultBrowser;
}

void present(const std::string& url, const fs::path& profile, const Environment& env,
             const FileExists& exists) {
    if (auto command = browser_command(url, profile, env, exists)) {
        std::string error;
        // Unlike show(), nothing is waited for and no failure is reported; the default browser's
        // result is ignored.
        if (platform::Process::spawn(*command, {}, error).started()) return;
    }
    platform::open_in_default_browser(url);
}

}  // namespace skribon::cli::browser_window
