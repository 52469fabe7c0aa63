#pragma once
// Where the program keeps its files: the writer's data, the resources (templates, static files),
// the spelling dictionary and the window module. Fixed once at start-up, read-only afterwards.
//
// Two layouts. A build, a portable copy (or any run with --project-dir) keeps everything beside
// it: data/ and runtime/hunspell in the project directory, as a developer expects. An installed
// copy, marked by the package with a file in <prefix>/share/beta-skribon (by the Windows
// installer with one beside the executable), keeps the writer's data in their home
// (%LOCALAPPDATA% on Windows) and reads everything else from the installation. Whether a
// folder is writable never decides it: root can write to /usr/bin.
#include <filesystem>
#include <string>

namespace skribon::paths {

namespace fs = std::filesystem;

// The file the package installs to mark an installed copy, relative to the prefix.
inline constexpr const char* INSTALL_MARKER = "share/beta-skribon/installed";
// The file the Windows installer puts beside the executable; a portable copy has none.
inline constexpr const char* WINDOWS_INSTALL_MARKER = "skribon.installed";

enum class Platform { kLinux, kWindows };

// Where the marker of an installed copy would be for an executable in `executable_dir`.
fs::path install_marker(Platform platform, const fs::path& executable_dir);

// What the data-folder rule looks at, gathered once by load() and passed in whole so the rule
// can be tested on any machine.
struct Situation {
    Platform platform = Platform::kLinux;
    fs::path project_dir;        // --project-dir; empty when not given
    fs::path executable_dir;     // links resolved
    bool installed = false;      // the marker exists under the executable's prefix
    std::string xdg_data_home;   // $XDG_DATA_HOME, empty when unset
    std::string home;            // $HOME (or the password database's entry)
    std::string local_app_data;  // %LOCALAPPDATA% on Windows
};

struct Layout {
    fs::path data;       // the writer's manuscripts, database and settings
    fs::path hunspell;   // holds cs_CZ.aff and cs_CZ.dic
    fs::path module;     // holds the window module
    fs::path resources;  // holds app/templates and app/static; empty: search as for a build
};

// The one rule. `data` is empty when an installed copy finds no home folder to keep it in.
Layout decide_layout(const Situation& s);

// The installation prefix of an executable in <prefix>/bin, when the package marks it as
// installed; empty for a build.
fs::path installed_prefix(const fs::path& executable_dir);

// Decides the layout and creates data/, data/upload_staging, data/manuscripts and data/exports.
// `project_dir` empty: the executable's directory for a build, the writer's home when installed.
// `resource_dir` empty: the directory holding app/templates (source tree, beside the executable
// or the installed share folder).
void load(const fs::path& project_dir = {}, const fs::path& resource_dir = {});

fs::path data_dir();
fs::path db_path();
fs::path upload_staging_dir();
fs::path manuscripts_dir();
fs::path exports_dir();
fs::path templates_dir();
fs::path static_dir();
// Assets generated at build time, kept in the build tree; empty when installed (the package
// puts them into static_dir()).
fs::path generated_static_dir();
fs::path hunspell_dir();
// Where the window module is, decided without load(): the window is looked for before any
// data folder is made.
fs::path module_dir();

fs::path executable_dir();

}  // namespace skribon::paths
