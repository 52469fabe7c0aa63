#pragma once
// Page rendering: mustache templates from app/templates with the globals every page gets.
// The layout convention (base.html wraps every page) is described at the top of base.html.
#include <filesystem>
#include <functional>
#include <kainjow/mustache.hpp>
#include <string>

#include "core/json.hpp"
#include "core/version.hpp"

namespace skribon::templates {

namespace fs = std::filesystem;

// The globals are asked anew on every render; the answer is never cached.
struct Globals {
    std::function<bool()> night_mode_enabled;
    std::function<bool()> typewriter_sound_enabled;
    // Whether the program shows its own save dialog (pages in a browser window).
    std::function<bool()> save_dialog = {};
};

// Globals that ask the writer's switches (night mode, the typewriter sound).
Globals flag_file_globals();

// JSON context -> mustache data. null -> false, numbers as the program prints them
// (whole numbers plainly, reals shortest with at least one decimal), and for every list
// under a key `k` an extra `k_count` (its length) and `k_any` (true when not empty). A two-element
// list [title, list] (the manuscript page's finding groups) becomes {title, findings, count}.
kainjow::mustache::data to_data(const Json& value);

// Renders `page` (e.g. "index.html") from `templates_dir` inside base.html.
// Throws SkribonError on a missing or broken template.
std::string render(const std::string& page, const Json& context, const Globals& globals,
                   const fs::path& templates_dir);

// The same with the resource directory's templates and the flag-file globals.
std::string render(const std::string& page, const Json& context);

}  // namespace skribon::templates
